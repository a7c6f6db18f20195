// The debug console's EEPROM tools: the erase and read requests on the wire,
// their log lines and pauses, and the dump the read timer picks up later.
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"
#include "support/WireHelpers.h"

#include "link/D2XXUnit.h"
#include "shell/ui/TformMain.h"
#include "shell/ui/TformPrint.h"
#include "sim/SimulatedBackend.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {

struct Console
{
    explicit Console(bool simulated)
    {
        if (simulated) {
            sim = std::make_shared<SimulatedBackend>(fixture.clock);
            fixture.app->transport.addBackend(sim);
        } else {
            fake = std::make_shared<FakeBackend>();
            device = fake->add("SXFAKE01");
            fixture.app->transport.addBackend(fake);
        }
        fixture.start();
        print = fixture.app->print;
        openBridgeDirectly(fixture.app->transport,
            simulated ? QString::fromLatin1(SimulatedBackend::SerialNumber) : QStringLiteral("SXFAKE01"));
        fixture.dialogs.reset();
        if (device)
            device->onWrite = [this](const QByteArray &) { purgesAtWrite << device->purgedTx; };
    }

    EditorFixture fixture;
    std::shared_ptr<SimulatedBackend> sim;
    std::shared_ptr<FakeBackend> fake;
    std::shared_ptr<FakeDevice> device;
    TformPrint *print = nullptr;
    QList<int> purgesAtWrite;
};

} // namespace

class TestEeprom : public QObject
{
    Q_OBJECT
private slots:
    void erase_data();
    void erase();
    void read_data();
    void read();
    void buttonsUseChosenAddress();
    void erasedMemoryReadsBackErased();
    void memoryWithDataIsNotErased();
};

void TestEeprom::erase_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("50") << "50" << "erase message: 0B50000000" << QByteArray::fromHex("0B50000000");
    QTest::newRow("51") << "51" << "erase message: 0B51000000" << QByteArray::fromHex("0B51000000");
    QTest::newRow("none chosen") << "" << "erase message: 0B000000" << QByteArray::fromHex("0B000000");
}

void TestEeprom::erase()
{
    QFETCH(QString, address);
    QFETCH(QString, logLine);
    QFETCH(QByteArray, bytes);
    Console c(false);
    const qint64 start = c.fixture.clock.nowMs();
    c.print->EraseEEPROM(address);
    QCOMPARE(c.device->writes, QList<QByteArray>{bytes});
    QCOMPARE(c.purgesAtWrite, QList<int>{1}); // the transmit queue is purged before the write
    QCOMPARE(c.fixture.clock.nowMs() - start, 100);
    QCOMPARE(c.fixture.app->log.lines().last(), logLine);
}

void TestEeprom::read_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("50") << "50" << "0C5000000000" << QByteArray::fromHex("0C5000000000");
    QTest::newRow("51") << "51" << "0C5100000000" << QByteArray::fromHex("0C5100000000");
    QTest::newRow("none chosen") << "" << "0C00000000" << QByteArray::fromHex("0C00000000");
}

void TestEeprom::read()
{
    QFETCH(QString, address);
    QFETCH(QString, logLine);
    QFETCH(QByteArray, bytes);
    Console c(false);
    const qint64 start = c.fixture.clock.nowMs();
    c.print->ReadEEPROM(address);
    QCOMPARE(c.device->writes, QList<QByteArray>{bytes});
    QCOMPARE(c.purgesAtWrite, QList<int>{0}); // no purge before a read request
    QCOMPARE(c.fixture.clock.nowMs() - start, 4000);
    QCOMPARE(c.fixture.app->log.lines().last(), logLine);
}

void TestEeprom::buttonsUseChosenAddress()
{
    Console c(false);
    c.print->cmbI2Caddr->setCurrentIndex(1);
    c.print->btnEraseEeprom->click();
    c.print->btnReadEEPROM->click();
    QCOMPARE(c.device->writes,
             (QList<QByteArray>{QByteArray::fromHex("0B51000000"), QByteArray::fromHex("0C5100000000")}));
    QVERIFY(c.fixture.app->log.contains(QStringLiteral("erase message: 0B51000000")));
    QVERIFY(c.fixture.app->log.contains(QStringLiteral("0C5100000000")));
}

void TestEeprom::erasedMemoryReadsBackErased()
{
    Console c(true);
    c.print->EraseEEPROM(QStringLiteral("51"));
    c.print->ReadEEPROM(QStringLiteral("51"));
    const int before = c.fixture.app->log.lineCount();
    c.fixture.app->main->Timer_USB_readTimer();
    const QStringList lines = c.fixture.app->log.lines().mid(before);
    QCOMPARE(lines.size(), 1 + 16384);
    QCOMPARE(lines.at(1), QStringLiteral("0: FF"));
    QCOMPARE(lines.last(), QStringLiteral("16383: FF"));
    QCOMPARE(c.fixture.dialogs.shown, QStringList{"Memory Erased"});
}

void TestEeprom::memoryWithDataIsNotErased()
{
    Console c(true);
    QByteArray content(16384, char(0xFF));
    content[8191] = char(0x00);
    c.sim->pedal().setEeprom(0x51, content);
    c.print->ReadEEPROM(QStringLiteral("51"));
    const int before = c.fixture.app->log.lineCount();
    c.fixture.app->main->Timer_USB_readTimer();
    const QStringList lines = c.fixture.app->log.lines().mid(before);
    QCOMPARE(lines.size(), 1 + 16384);
    QCOMPARE(lines.at(1 + 8191), QStringLiteral("8191: 00"));
    QVERIFY(c.fixture.dialogs.shown.isEmpty());
}

QTEST_MAIN(TestEeprom)
#include "tst_eeprom.moc"
