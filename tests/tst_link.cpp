// Finding, linking and unlinking bridges, the link's bootloader branch, and
// a pedal that goes away while linked.
#include "support/CoreFixture.h"
#include "support/FakeBackend.h"

#include "sim/SimulatedBackend.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A bridge whose pedal says it holds no effect, on firmware 4.
std::shared_ptr<FakeDevice> addEmptyPedal(
    FakeBackend &backend, const QByteArray &serial, const QByteArray &description = "FT230X Basic UART")
{
    // The fake device answers only a write of exactly 06 00; any other write gets no reply.
    auto device = backend.add(serial, description);
    FakeDevice *d = device.get();
    // The callback holds a raw pointer, since capturing the shared_ptr in the device's own member
    // would keep the device alive forever.
    device->onWrite = [d](const QByteArray &bytes) {
        if (bytes == QByteArray::fromHex("0600"))
            d->queue("255\r\n255\r\n0\r\n4\r\n");
    };
    return device;
}

// The simulated pedal, holding effect 5, linked.
std::shared_ptr<SimulatedBackend> linkSimulatedPedal(CoreFixture &fx)
{
    // Returns null if linking does not settle, so callers must check it; dialogs are cleared so
    // each test sees only its own.
    auto sim = std::make_shared<SimulatedBackend>(fx.clock);
    sim->pedal().setStoredEffect(5, 3);
    fx.core().transport().addBackend(sim);
    fx.start();
    fx.core().link().scanAndLink();
    if (!fx.settle())
        return nullptr;
    fx.dialogs.reset();
    return sim;
}

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    // Before linking, the start-up scan names the device and lists its serial without opening it;
    // linking adds " linked" and opens it at 115200 baud with no parity; unlinking removes the
    // suffix and closes the device.
    void productNameAtStartDescriptionAfterLink()
    {
        CoreFixture fx;
        auto sim = std::make_shared<SimulatedBackend>(fx.clock);
        sim->pedal().setStoredEffect(5, 3);
        sim->pedal().setFirmwareVersion(4);
        EditorCore &core = fx.core();
        core.transport().addBackend(sim);
        fx.start();
        EditorActions &a = core.actions();
        QCOMPARE(core.link().deviceName(), QStringLiteral("Strell X"));
        QCOMPARE(core.link().serialNumbers(), QStringLiteral("Device Serial: SXSIM0001"));
        QVERIFY(!sim->isOpen());

        core.link().scanAndLink();
        QVERIFY(fx.settle());
        QCOMPARE(core.link().deviceName(), QStringLiteral("FT230X Basic UART linked"));
        QVERIFY(sim->isOpen());
        QVERIFY(core.state().pedalLinked());
        // Scan stays off while linked, and on again after unlink.
        QVERIFY(!a.isEnabled(EditorActions::Scan));
        for (EditorActions::Action on : { EditorActions::Unlink, EditorActions::Upload, EditorActions::GetStoredEffect,
                 EditorActions::Midi, EditorActions::Mode, EditorActions::UpgradeMode })
            QVERIFY2(a.isEnabled(on), qPrintable(QString::number(on)));
        QVERIFY(core.session().isListening());
        for (const char *line : { "FT device count: 1", "FT_Device_String: SXSIM0001", "serial number: SXSIM0001",
                 "baud rate = 115200", "firmware upgrade mode: False" })
            QVERIFY2(fx.log().contains(QString::fromLatin1(line)), line);
        // The bridge's settings are checked as set by the host, not as reported by the link.
        QCOMPARE(sim->bridge().hostBaud(), 115200u);
        QCOMPARE(sim->bridge().hostParity(), quint8(FT_PARITY_NONE));
        // The link asks which effect the pedal holds.
        QVERIFY(sim->hostWrites().startsWith(QByteArray::fromHex("0600")));

        core.link().unlink();
        QVERIFY(fx.settle());
        QCOMPARE(core.link().deviceName(), QStringLiteral("FT230X Basic UART"));
        QVERIFY(!sim->isOpen());
        // Unlinking ends with this write before the device is closed.
        QVERIFY(sim->hostWrites().endsWith(QByteArray::fromHex("0A0000")));
        QVERIFY(a.isEnabled(EditorActions::Scan));
        for (EditorActions::Action off : { EditorActions::Unlink, EditorActions::Upload, EditorActions::GetStoredEffect,
                 EditorActions::Request, EditorActions::Assign, EditorActions::StoreSettings, EditorActions::LiveGroup,
                 EditorActions::Midi, EditorActions::Mode })
            QVERIFY2(!a.isEnabled(off), qPrintable(QString::number(off)));
        QVERIFY(!core.session().isListening());
        QVERIFY(core.state().pedalLinked()); // never cleared
    }

    // A fixture with no backend: the scan finds nothing, shows one information dialog and puts the
    // same text in the device name.
    void noDeviceFound()
    {
        CoreFixture fx;
        fx.start();
        fx.core().link().scanAndLink();
        QVERIFY(fx.settle());
        QCOMPARE(fx.dialogs.informations, QStringList { QStringLiteral("No device found") });
        QCOMPARE(fx.core().link().deviceName(), QStringLiteral("No device found"));
    }

    // With two bridges the link opens them in order and ends with only the last one open, having
    // sent each the same first request.
    void twoBridgesLinkInOrderLeavingOnlyTheLastOpen()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto first = addEmptyPedal(*backend, "AAA");
        auto second = addEmptyPedal(*backend, "BBB");
        CoreFixture fx({ backend });
        fx.start();
        // The serial list joins both serials with no separator.
        QCOMPARE(fx.core().link().serialNumbers(), QStringLiteral("Device Serial: AAABBB"));
        fx.core().link().scanAndLink();
        QVERIFY(fx.settle());
        QCOMPARE(backend->openedSerials, (QList<QByteArray> { "AAA", "BBB" }));
        QVERIFY(first->closed); // closed before the second one was opened
        QVERIFY(!second->closed);
        QCOMPARE(fx.core().link().deviceName(), QStringLiteral("FT230X Basic UART linked"));
        QVERIFY(first->written().startsWith(QByteArray::fromHex("0600")));
        QVERIFY(second->written().startsWith(QByteArray::fromHex("0600")));
    }

    // A failed close leaves the link in place, name and Unlink included; only a successful close
    // strips " linked", and then every occurrence, the one in the bridge's own description too.
    void unlinkRemovesEveryLinkedSuffixOnlyWhenClosed()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = addEmptyPedal(*backend, "AAA", "A linked B");
        CoreFixture fx({ backend });
        fx.start();
        LinkController &link = fx.core().link();
        link.scanAndLink();
        QVERIFY(fx.settle());
        QCOMPARE(link.deviceName(), QStringLiteral("A linked B linked"));
        device->closeStatus = FT_IO_ERROR;
        link.unlink();
        QVERIFY(fx.settle());
        QCOMPARE(link.deviceName(), QStringLiteral("A linked B linked"));
        QVERIFY(fx.core().actions().isEnabled(EditorActions::Unlink));
        device->closeStatus = FT_OK;
        link.unlink();
        QVERIFY(fx.settle());
        QCOMPARE(link.deviceName(), QStringLiteral("A B"));
    }

    // Only with acceptSynchronised does a 1F answer count as ready; no answer, or a 00 answer,
    // fails either way, and a 79 answer succeeds either way.
    void bootloaderBranch_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("startShown");
        QTest::addColumn<bool>("acceptSynchronised");
        const QString ready = QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade");
        const QString failed = QStringLiteral("Connection to bootloader failed");
        QTest::newRow("ack") << QByteArray::fromHex("79") << ready << true << false;
        QTest::newRow("nack") << QByteArray::fromHex("1F") << failed << false << false;
        QTest::newRow("silent") << QByteArray() << failed << false << false;
        // A program that starts afresh for each run (the command line) meets
        // a bootloader still synchronised by the run before: 1F to 7F.
        QTest::newRow("nack, synchronised accepted") << QByteArray::fromHex("1F") << ready << true << true;
        QTest::newRow("ack, synchronised accepted") << QByteArray::fromHex("79") << ready << true << true;
        QTest::newRow("silent, synchronised accepted") << QByteArray() << failed << false << true;
        QTest::newRow("other byte, synchronised accepted") << QByteArray::fromHex("00") << failed << false << true;
    }

    // In firmware upgrade mode, linking sends a single 7F at even parity and 115200 baud and reads
    // one answer byte; on success the firmware window is wanted and the start action shown, while
    // the pedal never counts as linked.
    void bootloaderBranch()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(bool, startShown);
        QFETCH(bool, acceptSynchronised);
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("BOOT");
        FakeDevice *d = device.get();
        // The answer comes only if the link has already switched to even parity when it writes, so
        // the order of those two steps is part of what is checked.
        device->onWrite = [d, answer](const QByteArray &bytes) {
            if (bytes == QByteArray::fromHex("7F") && d->parity == FT_PARITY_EVEN && !answer.isEmpty())
                d->queue(answer);
        };
        CoreFixture fx({ backend });
        fx.start();
        EditorCore &core = fx.core();
        QSignalSpy firmwareWindow(&core.bootloaderEntry(), &BootloaderEntry::firmwareWindowWanted);
        core.link().setAcceptSynchronisedBootloader(acceptSynchronised);
        // Must be set before scanning, or the link takes the normal branch instead.
        core.state().setFirmwareUpgradeMode(true);
        core.link().scanAndLink();
        QVERIFY(fx.settle());
        QCOMPARE(device->written(), QByteArray::fromHex("7F"));
        QCOMPARE(device->parity, quint8(FT_PARITY_EVEN));
        QCOMPARE(device->baud, 115200u);
        QVERIFY(fx.dialogs.informations.contains(message));
        QCOMPARE(core.actions().isStartFirmwareUpgradeVisible(), startShown);
        QCOMPARE(core.actions().isEnabled(EditorActions::Upload), !startShown);
        // On success the firmware upgrade window opens below the main window.
        QCOMPARE(firmwareWindow.count(), startShown ? 1 : 0);
        if (startShown)
            QCOMPARE(firmwareWindow.first().first().toBool(), true);
        QVERIFY(!core.state().pedalLinked());
        QVERIFY(!core.session().isListening());
        QVERIFY(core.actions().isEnabled(EditorActions::UpgradeMode));
        // With no answer the log line ends right after "received Byte: ".
        QVERIFY(fx.log().contains(QStringLiteral("received Byte: ") + QString::fromLatin1(answer.toHex().toUpper())));
        QCOMPARE(fx.log().contains(QStringLiteral("the bootloader was synchronised already")),
            acceptSynchronised && answer == QByteArray::fromHex("1F"));
    }

    // The pedal unplugged while linked and idle: one message, the link over,
    // the editor usable, and Scan and Link working again without a restart.
    void unplugWhileIdle()
    {
        // The message must come within one simulated second of the unplug; five more seconds bring
        // no second message; after replugging, scanning links again with no dialog.
        CoreFixture fx;
        const auto sim = linkSimulatedPedal(fx);
        QVERIFY(sim);
        EditorCore &core = fx.core();

        sim->bridge().unplug();
        // Simulated time, so the bound does not depend on the speed of the machine.
        const qint64 pulled = fx.clock.nowMs();
        QVERIFY(fx.runUntil([&] { return !fx.dialogs.shown.isEmpty(); }, 1000));
        QVERIFY(fx.clock.nowMs() - pulled < 1000);
        QCOMPARE(fx.dialogs.shown, QStringList { LinkController::disconnectedMessage() });
        QCOMPARE(core.link().deviceName(), QStringLiteral("FT230X Basic UART"));
        QVERIFY(core.actions().isEnabled(EditorActions::Scan));
        QVERIFY(!core.actions().isEnabled(EditorActions::Upload));
        QVERIFY(!core.session().isListening());
        // Nothing more comes of the lost device.
        fx.run(5000);
        QCOMPARE(fx.dialogs.shown.size(), 1);

        sim->bridge().replug();
        fx.dialogs.reset();
        core.link().scanAndLink();
        QVERIFY(fx.settle());
        QCOMPARE(core.link().deviceName(), QStringLiteral("FT230X Basic UART linked"));
        QVERIFY(fx.dialogs.shown.isEmpty());
        QVERIFY(core.session().isListening());
    }

    // Unplugged in the middle of an exchange: the exchange ends at once,
    // and still only the one message.
    void unplugDuringAnExchange()
    {
        // The erase is confirmed by the queued Yes; half a second into it the pedal goes, and the
        // exchange must settle within one second instead of running its full length.
        CoreFixture fx;
        const auto sim = linkSimulatedPedal(fx);
        QVERIFY(sim);
        EditorCore &core = fx.core();
        fx.dialogs.confirmAnswers = { UserDialogs::Answer::Yes };
        core.settings().eraseSettings(); // holds the line for 8.2 s
        fx.run(500);
        sim->bridge().unplug();
        QVERIFY(fx.settle(1000));
        // A few more milliseconds so that any late second message would show up.
        fx.run(10);
        QCOMPARE(fx.dialogs.informations, QStringList { LinkController::disconnectedMessage() });
    }
};

QTEST_MAIN(TestLink)
#include "tst_link.moc"
