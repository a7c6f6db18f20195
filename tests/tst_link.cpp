// Finding, linking and unlinking bridges, and the link's bootloader branch.
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"

#include "link/D2XXUnit.h"
#include "shell/ui/TformMain.h"
#include "sim/SimulatedBackend.h"

#include <QTest>

namespace {

// A bridge whose pedal says it holds no effect, on firmware 4.
std::shared_ptr<FakeDevice> addEmptyPedal(FakeBackend &backend, const QByteArray &serial)
{
    auto device = backend.add(serial);
    FakeDevice *d = device.get();
    device->onWrite = [d](const QByteArray &bytes) {
        if (bytes == QByteArray::fromHex("0600"))
            d->queue("255\r\n255\r\n0\r\n4\r\n");
    };
    return device;
}

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void productNameAtStartDescriptionAfterLink()
    {
        EditorFixture fx;
        auto sim = std::make_shared<SimulatedBackend>(fx.clock);
        sim->pedal().setStoredEffect(5, 3);
        sim->pedal().setFirmwareVersion(4);
        fx.backends.push_back(sim);
        fx.app = std::make_unique<EditorApp>(fx.clock, fx.dialogs, fx.platform, fx.backends, QString());
        fx.start();
        TformMain &m = *fx.app->main;
        QCOMPARE(m.lblDeviceName->text(), QStringLiteral("Strell X"));
        QCOMPARE(m.menuSerialNumber->text(), QStringLiteral("Device Serial: SXSIM0001"));
        QVERIFY(!sim->isOpen());

        m.menuScanClick();
        QCOMPARE(m.lblDeviceName->text(), QStringLiteral("FT230X Basic UART linked"));
        QVERIFY(sim->isOpen());
        QVERIFY(fx.app->state.pedalLinked);
        QVERIFY(!m.menuScan->isEnabled());
        QVERIFY(m.menuDisconnect->isEnabled());
        QVERIFY(m.btnUpload->isEnabled());
        QVERIFY(m.btnOpenEffect->isEnabled());
        QVERIFY(m.menuMIDI->isEnabled());
        QVERIFY(m.menuMode->isEnabled());
        QVERIFY(m.menuFirmwareUpgradeMode->isEnabled());
        QVERIFY(m.Timer_USB_read->isActive());
        QVERIFY(fx.app->log.contains(QStringLiteral("FT device count: 1")));
        QVERIFY(fx.app->log.contains(QStringLiteral("FT_Device_String: SXSIM0001")));
        QVERIFY(fx.app->log.contains(QStringLiteral("serial number: SXSIM0001")));
        QVERIFY(fx.app->log.contains(QStringLiteral("baud rate = 115200")));
        QVERIFY(fx.app->log.contains(QStringLiteral("firmware upgrade mode: False")));
        QCOMPARE(sim->bridge().hostBaud(), 115200u);
        QCOMPARE(sim->bridge().hostParity(), quint8(FT_PARITY_NONE));
        // The link asks which effect the pedal holds.
        QVERIFY(sim->hostWrites().startsWith(QByteArray::fromHex("0600")));

        m.menuDisconnectClick();
        QCOMPARE(m.lblDeviceName->text(), QStringLiteral("FT230X Basic UART"));
        QVERIFY(!sim->isOpen());
        QVERIFY(sim->hostWrites().endsWith(QByteArray::fromHex("0A0000")));
        QVERIFY(m.menuScan->isEnabled());
        QVERIFY(!m.menuDisconnect->isEnabled());
        for (QWidget *w : {static_cast<QWidget *>(m.btnUpload), static_cast<QWidget *>(m.btnOpenEffect),
                           static_cast<QWidget *>(m.btnRequest), static_cast<QWidget *>(m.btnAssign),
                           static_cast<QWidget *>(m.btnStoreSettingsOnPedal), static_cast<QWidget *>(m.lblLive)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(!m.menuMIDI->isEnabled());
        QVERIFY(!m.menuMode->isEnabled());
        QVERIFY(!m.Timer_USB_read->isActive());
        QVERIFY(fx.app->state.pedalLinked); // never cleared
    }

    void noDeviceFound()
    {
        EditorFixture fx;
        fx.start();
        fx.app->main->menuScanClick();
        QCOMPARE(fx.dialogs.informations, QStringList{QStringLiteral("No device found")});
        QCOMPARE(fx.app->main->lblDeviceName->text(), QStringLiteral("No device found"));
    }

    void twoBridgesLinkInOrderLeavingOnlyTheLastOpen()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto first = addEmptyPedal(*backend, "AAA");
        auto second = addEmptyPedal(*backend, "BBB");
        EditorFixture fx({backend});
        fx.start();
        QCOMPARE(fx.app->main->menuSerialNumber->text(), QStringLiteral("Device Serial: AAABBB"));
        fx.app->main->menuScanClick();
        QCOMPARE(backend->openedSerials, (QList<QByteArray>{"AAA", "BBB"}));
        QVERIFY(first->closed);  // closed before the second one was opened
        QVERIFY(!second->closed);
        QCOMPARE(fx.app->main->lblDeviceName->text(), QStringLiteral("FT230X Basic UART linked"));
        QVERIFY(first->written().startsWith(QByteArray::fromHex("0600")));
        QVERIFY(second->written().startsWith(QByteArray::fromHex("0600")));
    }

    void unlinkRemovesEveryLinkedSuffixOnlyWhenClosed()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = addEmptyPedal(*backend, "AAA");
        EditorFixture fx({backend});
        fx.start();
        TformMain &m = *fx.app->main;
        m.menuScanClick();
        m.lblDeviceName->setText(QStringLiteral("A linked B linked"));
        device->closeStatus = FT_IO_ERROR;
        m.menuDisconnectClick();
        QCOMPARE(m.lblDeviceName->text(), QStringLiteral("A linked B linked"));
        QVERIFY(m.menuDisconnect->isEnabled());
        device->closeStatus = FT_OK;
        m.menuDisconnectClick();
        QCOMPARE(m.lblDeviceName->text(), QStringLiteral("A B"));
    }

    void bootloaderBranch_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("startShown");
        QTest::newRow("ack") << QByteArray::fromHex("79") << "Connection to bootloader succeeded, ready for firmware upgrade" << true;
        QTest::newRow("nack") << QByteArray::fromHex("1F") << "Connection to bootloader failed" << false;
        QTest::newRow("silent") << QByteArray() << "Connection to bootloader failed" << false;
    }

    void bootloaderBranch()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(bool, startShown);
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("BOOT");
        FakeDevice *d = device.get();
        device->onWrite = [d, answer](const QByteArray &bytes) {
            if (bytes == QByteArray::fromHex("7F") && d->parity == FT_PARITY_EVEN && !answer.isEmpty())
                d->queue(answer);
        };
        EditorFixture fx({backend});
        fx.start();
        TformMain &m = *fx.app->main;
        fx.app->state.firmwareUpgradeMode = true;
        m.menuScanClick();
        QCOMPARE(device->written(), QByteArray::fromHex("7F"));
        QCOMPARE(device->parity, quint8(FT_PARITY_EVEN));
        QCOMPARE(device->baud, 115200u);
        QVERIFY(fx.dialogs.informations.contains(message));
        QCOMPARE(m.menuStartFirmwareUpgrade->isVisible(), startShown);
        QCOMPARE(m.btnUpload->isEnabled(), !startShown);
        QVERIFY(!fx.app->state.pedalLinked);
        QVERIFY(!m.Timer_USB_read->isActive());
        QVERIFY(m.menuFirmwareUpgradeMode->isEnabled());
        QVERIFY(fx.app->log.contains(QStringLiteral("received Byte: ") + QString::fromLatin1(answer.toHex().toUpper())));
    }
};

QTEST_MAIN(TestLink)
#include "tst_link.moc"
