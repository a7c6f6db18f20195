// The debug console's EEPROM tools: the erase and read requests on the wire,
// their log lines and pauses, and the dump that is read as one of the
// pedal's own messages once the line is free.
#include "support/EditorFixture.h"
#include "support/FakeBackend.h"
#include "support/WireHelpers.h"

#include "shell/ui/DebugConsole.h"
#include "sim/SimulatedBackend.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The editor with a bridge opened directly (no link exchange): a scripted
// one, or the simulated pedal. `Fixture` is CoreFixture, or EditorFixture
// for the console's own controls.
template <typename Fixture> struct Console
{
    explicit Console(bool simulated)
    {
        UsbSerialTransport &transport = fixture.core().transport();
        if (simulated) {
            sim = std::make_shared<SimulatedBackend>(fixture.clock);
            transport.addBackend(sim);
        } else {
            fake = std::make_shared<FakeBackend>();
            device = fake->add("SXFAKE01");
            transport.addBackend(fake);
        }
        fixture.start();
        openBridgeDirectly(
            transport, simulated ? QString::fromLatin1(SimulatedBackend::SerialNumber) : QStringLiteral("SXFAKE01"));
        fixture.dialogs.reset();
        if (device)
            device->onWrite = [this](const QByteArray &) { purgesAtWrite << device->purgedTx; };
    }

    RecordedLog &log() { return fixture.log(); }

    // Each tool to its end, pause included.
    void erase(const QString &address)
    {
        auto op = fixture.core().eeprom().erase(address);
        QVERIFY(fixture.finish(op));
    }
    void read(const QString &address)
    {
        auto op = fixture.core().eeprom().read(address);
        QVERIFY(fixture.finish(op));
    }

    // The log lines of what the pedal sent meanwhile, read as its own
    // messages once somebody listens on the free line.
    QStringList pedalMessages()
    {
        const int before = log().lineCount();
        fixture.core().session().setListening(true);
        fixture.run(1);
        return log().lines().mid(before);
    }

    // The console's controls (EditorFixture only).
    template <typename T> T *consoleControl(const char *name)
    {
        return fixture.app->debugConsole()->template findChild<T *>(QString::fromLatin1(name));
    }

    Fixture fixture;
    std::shared_ptr<SimulatedBackend> sim;
    std::shared_ptr<FakeBackend> fake;
    std::shared_ptr<FakeDevice> device;
    QList<int> purgesAtWrite;
};

using CoreConsole = Console<CoreFixture>;

// The content read, within an exchange, as a program that wants it does.
QCoro::Task<> readContent(EditorCore &core, QString address, EepromTools::Content *content)
{
    Exchange exchange = co_await core.session().begin();
    *content = co_await core.eeprom().readContent(exchange, address);
}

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
    void contentIsTakenAsItComes();
    void contentThatDoesNotCome_data();
    void contentThatDoesNotCome();
};

void TestEeprom::erase_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("50") << "50"
                        << "erase message: 0B50000000" << QByteArray::fromHex("0B50000000");
    QTest::newRow("51") << "51"
                        << "erase message: 0B51000000" << QByteArray::fromHex("0B51000000");
    QTest::newRow("none chosen") << ""
                                 << "erase message: 0B000000" << QByteArray::fromHex("0B000000");
}

void TestEeprom::erase()
{
    QFETCH(QString, address);
    QFETCH(QString, logLine);
    QFETCH(QByteArray, bytes);
    CoreConsole c(false);
    const qint64 start = c.fixture.clock.nowMs();
    c.erase(address);
    QCOMPARE(c.device->writes, QList<QByteArray> { bytes });
    QCOMPARE(c.purgesAtWrite, QList<int> { 1 }); // the transmit queue is purged before the write
    QCOMPARE(c.fixture.clock.nowMs() - start, 100);
    QCOMPARE(c.log().lines().last(), logLine);
}

void TestEeprom::read_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("50") << "50"
                        << "0C5000000000" << QByteArray::fromHex("0C5000000000");
    QTest::newRow("51") << "51"
                        << "0C5100000000" << QByteArray::fromHex("0C5100000000");
    QTest::newRow("none chosen") << ""
                                 << "0C00000000" << QByteArray::fromHex("0C00000000");
}

void TestEeprom::read()
{
    QFETCH(QString, address);
    QFETCH(QString, logLine);
    QFETCH(QByteArray, bytes);
    CoreConsole c(false);
    const qint64 start = c.fixture.clock.nowMs();
    c.read(address);
    QCOMPARE(c.device->writes, QList<QByteArray> { bytes });
    QCOMPARE(c.purgesAtWrite, QList<int> { 0 }); // no purge before a read request
    QCOMPARE(c.fixture.clock.nowMs() - start, 4000);
    QCOMPARE(c.log().lines().last(), logLine);
}

void TestEeprom::buttonsUseChosenAddress()
{
    Console<EditorFixture> c(false);
    c.consoleControl<QComboBox>("cmbI2Caddr")->setCurrentIndex(1);
    // Each tool holds the line for its pause, with both buttons disabled.
    c.consoleControl<QPushButton>("btnEraseEeprom")->click();
    QVERIFY(c.fixture.settle());
    c.consoleControl<QPushButton>("btnReadEEPROM")->click();
    QVERIFY(c.fixture.settle());
    QCOMPARE(c.device->writes,
        (QList<QByteArray> { QByteArray::fromHex("0B51000000"), QByteArray::fromHex("0C5100000000") }));
    QVERIFY(c.log().contains(QStringLiteral("erase message: 0B51000000")));
    QVERIFY(c.log().contains(QStringLiteral("0C5100000000")));
}

void TestEeprom::erasedMemoryReadsBackErased()
{
    CoreConsole c(true);
    c.erase(QStringLiteral("51"));
    c.read(QStringLiteral("51"));
    const QStringList lines = c.pedalMessages();
    QCOMPARE(lines.size(), 1 + 16384);
    QCOMPARE(lines.at(1), QStringLiteral("0: FF"));
    QCOMPARE(lines.last(), QStringLiteral("16383: FF"));
    QCOMPARE(c.fixture.dialogs.shown, QStringList { "Memory Erased" });
}

void TestEeprom::memoryWithDataIsNotErased()
{
    CoreConsole c(true);
    QByteArray content(16384, char(0xFF));
    content[8191] = char(0x00);
    c.sim->pedal().setEeprom(0x51, content);
    c.read(QStringLiteral("51"));
    const QStringList lines = c.pedalMessages();
    QCOMPARE(lines.size(), 1 + 16384);
    QCOMPARE(lines.at(1 + 8191), QStringLiteral("8191: 00"));
    QVERIFY(c.fixture.dialogs.shown.isEmpty());
}

// The content straight from the wire: no 4-second pause, no console lines,
// the memory's bytes once the last one is in; what follows stays queued.
void TestEeprom::contentIsTakenAsItComes()
{
    CoreConsole c(true);
    QByteArray memory(16384, char(0xFF));
    for (int i = 0; i < memory.size(); i += 7)
        memory[i] = char(i & 0xFF);
    c.sim->pedal().setEeprom(0x51, memory);
    QSignalSpy progress(&c.fixture.core().eeprom(), &EepromTools::contentProgress);
    EepromTools::Content content;
    const qint64 start = c.fixture.clock.nowMs();
    auto op = readContent(c.fixture.core(), QStringLiteral("51"), &content);
    QVERIFY(c.fixture.finish(op));

    QCOMPARE(content.status, WaitStatus::Ok);
    QCOMPARE(content.bytes, memory);
    QCOMPARE(c.sim->hostWrites(), QByteArray::fromHex("0C5100000000"));
    // 16,385 bytes at 115200 baud take 1.42 s on the wire.
    const qint64 took = c.fixture.clock.nowMs() - start;
    QVERIFY2(took >= 1422 && took < 1600, QByteArray::number(took).constData());
    QVERIFY(progress.size() > 2);
    QCOMPARE(progress.last().at(0).toInt(), 16385);
    QCOMPARE(progress.last().at(1).toInt(), 16385);
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress.at(i).at(0).toInt() > progress.at(i - 1).at(0).toInt());
    QCOMPARE(c.log().lines(), (QStringList { "0C5100000000", "EEPROM 51 read: 16384 bytes" }));
}

void TestEeprom::contentThatDoesNotCome_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("waitedMs");
    QTest::addColumn<int>("bytesKept");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("silent") << QByteArray() << 4000 << 0 << "EEPROM 50 read: 0 of 16385 bytes came";
    QTest::newRow("cut short") << QByteArray(1, char(0xAB)) + QByteArray(1000, 'x') << 500 << 1000
                               << "EEPROM 50 read: 1001 of 16385 bytes came";
    QTest::newRow("no dump") << QByteArray("Upload complete") << 500 << 0 << "EEPROM 50 read: 15 of 16385 bytes came";
}

// Nothing, too little or something else: not Ok, and never a wait without
// end.
void TestEeprom::contentThatDoesNotCome()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, waitedMs);
    QFETCH(int, bytesKept);
    QFETCH(QString, logLine);
    CoreConsole c(false);
    FakeDevice *device = c.device.get();
    device->onWrite = [device, answer](const QByteArray &) {
        if (!answer.isEmpty())
            device->queue(answer);
    };
    EepromTools::Content content;
    const qint64 start = c.fixture.clock.nowMs();
    auto op = readContent(c.fixture.core(), QStringLiteral("50"), &content);
    QVERIFY(c.fixture.finish(op));
    QCOMPARE(content.status, WaitStatus::TimedOut);
    QCOMPARE(content.bytes.size(), bytesKept);
    QCOMPARE(c.fixture.clock.nowMs() - start, waitedMs);
    QCOMPARE(c.log().lines().last(), logLine);
}

QTEST_MAIN(TestEeprom)
#include "tst_eeprom.moc"
