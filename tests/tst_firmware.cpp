// Flashing a firmware image into the simulated pedal's bootloader: the bytes
// on the wire and how they are split into writes, the log, the read-back,
// every way a run can go wrong, and what the firmware upgrade window and the
// main window show of it.

#include "support/EditorFixture.h"

#include "firmware/ui/FirmwareWindow.h"
#include "protocol/WaitLimits.h"
#include "sim/SimulatedBackend.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <type_traits>

namespace {

const QString CompleteText = QStringLiteral("Firmware Upgrade Complete, device will now restart");

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray resourceImage(const QString &name)
{
    QFile file(QStringLiteral(":/res/") + name.toUpper());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Bytes that look like code: no long runs of FF, every value present.
QByteArray testImage(int size, int seed = 1)
{
    QByteArray image(size, '\0');
    quint32 x = 0x12345u + quint32(seed);
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        image[i] = char((x >> 16) & 0xFF);
    }
    return image;
}

quint8 xorChecksum(const QByteArray &bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return x;
}

QByteArray addressFrame(quint32 a)
{
    QByteArray f;
    f.append(char(a >> 24)).append(char(a >> 16)).append(char(a >> 8)).append(char(a));
    f.append(char(xorChecksum(f)));
    return f;
}

void appendBytewise(QList<QByteArray> &writes, const QByteArray &bytes)
{
    for (char c : bytes)
        writes.append(QByteArray(1, c));
}

// Every write call of a successful run, in order: erase, the chunks, the
// firmware-number record, the read-back, Go.
QList<QByteArray> expectedRunWrites(const QByteArray &image, int firmwareNumber)
{
    QList<QByteArray> w;
    w << hex("43BC") << hex("FF00");
    const int chunks = int((image.size() + 255) / 256);
    for (int i = 0; i < chunks; ++i) {
        const QByteArray chunk = image.mid(i * 256, 256);
        appendBytewise(w, hex("31CE"));
        w << addressFrame(0x08000000u + quint32(i) * 256);
        const QByteArray n(1, char(chunk.size() - 1));
        w << n << chunk << QByteArray(1, char(xorChecksum(n + chunk)));
    }
    appendBytewise(w, hex("31CE"));
    w << hex("0801FC00F5");
    appendBytewise(w, hex("0700000000000000") + char(firmwareNumber) + char(0x07 ^ firmwareNumber));
    for (int i = 0; i < chunks; ++i) {
        const int n = int(image.mid(i * 256, 256).size());
        w << hex("11EE") << addressFrame(0x08000000u + quint32(i) * 256)
          << (QByteArray(1, char(n - 1)) + char(~(n - 1)));
    }
    w << hex("11EE") << hex("0801FC00F5") << hex("07F8");
    appendBytewise(w, hex("21DE"));
    appendBytewise(w, hex("0800000008"));
    return w;
}

QList<QByteArray> writtenBytes(const SimulatedBackend &sim)
{
    QList<QByteArray> out;
    for (const SimulatedBridge::WriteCall &call : sim.writeCalls())
        out.append(call.bytes);
    return out;
}

// Reports the first write that differs, instead of two lists of a thousand.
bool sameWrites(const QList<QByteArray> &actual, const QList<QByteArray> &expected, QString *why)
{
    const qsizetype n = qMin(actual.size(), expected.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (actual.at(i) != expected.at(i)) {
            *why = QStringLiteral("write %1 is %2, expected %3")
                       .arg(i)
                       .arg(QString::fromLatin1(actual.at(i).toHex(' ').left(60)),
                           QString::fromLatin1(expected.at(i).toHex(' ').left(60)));
            return false;
        }
    }
    if (actual.size() != expected.size()) {
        *why = QStringLiteral("%1 writes, expected %2").arg(actual.size()).arg(expected.size());
        return false;
    }
    return true;
}

#define COMPARE_WRITES(actual, expected)                                                                               \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        QVERIFY2(sameWrites((actual), (expected), &why_), qPrintable(why_));                                           \
    } while (false)

struct LogLine
{
    QString text;
    bool scroll;
};

// The editor with the simulated pedal, started, and a record of every log
// line with the way it was written (printLine scrolls, appendLine does not).
// `Fixture` is CoreFixture where only bytes and texts count, EditorFixture
// where the windows are looked at too.
template <typename Fixture> struct Bench
{
    Fixture fx;
    std::shared_ptr<SimulatedBackend> sim;
    QList<LogLine> lines;
    QList<std::function<void(const QString &)>> hooks;

    explicit Bench(bool pedalInBootloader = true)
    {
        sim = std::make_shared<SimulatedBackend>(fx.clock);
        core().transport().addBackend(sim);
        if (pedalInBootloader)
            sim->pedal().enterBootloaderNow();
        DiagnosticLog &log = core().log();
        QObject::connect(&log, &DiagnosticLog::lineAdded, &log, [this](const QString &text, bool scroll) {
            lines.append({ text, scroll });
            for (const auto &hook : hooks)
                hook(text);
        });
        fx.start();
    }

    EditorCore &core() { return fx.core(); }
    FirmwareFlasher &flasher() { return core().flasher(); }
    RunState &state() { return core().state(); }
    SimulatedPedal &pedal() { return sim->pedal(); }
    SimulatedBootloader &bootloader() { return sim->pedal().bootloader(); }

    // The windows (EditorFixture only).
    FirmwareWindow &window() { return *fx.app->firmwareWindow(); }
    QWidget &mainWindow() { return *fx.app->mainWindow(); }
    QAction *menu(const char *name) { return fx.action(name); }
    QPushButton *button(const char *name) { return fx.button(name); }

    // Route B: arm "Upgrade Mode" with no pedal linked, then Scan and Link.
    // Without windows the image is chosen as the firmware window does it
    // when it opens.
    void linkToBootloader()
    {
        core().bootloaderEntry().toggleUpgradeMode();
        core().link().scanAndLink();
        QVERIFY(fx.settle());
        if constexpr (std::is_same_v<Fixture, CoreFixture>)
            flasher().selectFirmware(FirmwareFlasher::imageNames().last());
    }

    void useImage(const QByteArray &image)
    {
        flasher().setImageLoader([image](const QString &, QString *) { return std::optional<QByteArray>(image); });
    }

    // A whole run, "Upgrade Firmware" to its end, from a clean record of
    // writes, dialogs and log.
    void upgrade()
    {
        sim->bridge().clearRecording();
        fx.dialogs.reset();
        lines.clear();
        auto run = flasher().upgrade();
        QVERIFY(fx.finish(run));
    }

    // Calls `action` once, at the `occurrence`-th log line equal to `text`.
    void at(const QString &text, int occurrence, std::function<void()> action)
    {
        auto count = std::make_shared<int>(0);
        hooks.append([=](const QString &line) {
            if (line == text && ++*count == occurrence)
                action();
        });
    }

    int indexOf(const QString &text, int from = 0) const
    {
        for (int i = from; i < lines.size(); ++i)
            if (lines.at(i).text == text)
                return i;
        return -1;
    }

    quint8 bridgeLatency()
    {
        quint8 ms = 0;
        sim->bridge().getLatencyTimer(ms);
        return ms;
    }
};

using CoreBench = Bench<CoreFixture>;
using WindowBench = Bench<EditorFixture>;

} // namespace

class TestFirmware : public QObject
{
    Q_OBJECT
private slots:
    void routeBOpensWindowBelowMain();
    void selectionOffersOnlyFirmware4();
    void fullRun_data();
    void fullRun();
    void workedExampleFirmware4();
    void splitLog();
    void nackStopsRun_data();
    void nackStopsRun();
    void silence_data();
    void silence();
    void verifyMismatch_data();
    void verifyMismatch();
    void unplugDuringWrite();
    void secondClickDuringRun();
    void oversizedImageRefused();
    void imageChosenWithItsNumber();
};

void TestFirmware::routeBOpensWindowBelowMain()
{
    WindowBench b;
    b.linkToBootloader();

    QCOMPARE(b.fx.dialogs.informations,
        QStringList { QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade") });
    QVERIFY(b.window().isVisible());
    const QRect mainFrame = b.mainWindow().frameGeometry();
    QCOMPARE(b.window().frameGeometry().topLeft(), QPoint(mainFrame.left(), mainFrame.bottom() + 1));
    QVERIFY(b.menu("menuStartFirmwareUpgrade")->isVisible());
    QVERIFY(b.menu("menuStartFirmwareUpgrade")->isEnabled());
    QVERIFY(!b.button("btnRequest")->isEnabled());
    QVERIFY(!b.button("btnUpload")->isEnabled());
    QVERIFY(!b.core().session().isListening());
    QVERIFY(!b.core().transport().showsErrors());
    QVERIFY(!b.state().pedalLinked());
    QVERIFY(b.state().firmwareUpgradeMode());
    // 7F went out at even parity, and the answer was logged without scrolling.
    const QList<SimulatedBridge::WriteCall> calls = b.sim->writeCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).bytes, hex("7F"));
    QCOMPARE(calls.at(0).parity, FT_PARITY_EVEN);
    const int received = b.indexOf(QStringLiteral("received Byte: 79"));
    QVERIFY(received >= 0);
    QVERIFY(!b.lines.at(received).scroll);
}

void TestFirmware::selectionOffersOnlyFirmware4()
{
    WindowBench b;
    b.linkToBootloader();
    FirmwareWindow &w = b.window();

    QCOMPARE(w.imageChoice()->count(), 4);
    QCOMPARE(w.imageChoice()->currentText(), QStringLiteral("Firmware_4"));
    auto *view = qobject_cast<QListView *>(w.imageChoice()->view());
    QVERIFY(view);
    for (int i = 0; i < 3; ++i)
        QVERIFY(view->isRowHidden(i));
    QVERIFY(!view->isRowHidden(3));
    QCOMPARE(b.flasher().firmwareResourceName(), QStringLiteral("Firmware_4"));
    QCOMPARE(b.flasher().firmwareNumber(), 4);

    const int version = b.indexOf(QStringLiteral("Firmware Version: 4"));
    QVERIFY(version >= 0);
    QCOMPARE(b.lines.at(version + 1).text, QStringLiteral("Firmware_4"));
    QVERIFY(b.lines.at(version).scroll && b.lines.at(version + 1).scroll);

    // Showing it again with the same item selected logs nothing new.
    w.hide();
    b.lines.clear();
    b.menu("menuStartFirmwareUpgrade")->trigger();
    QVERIFY(w.isVisible());
    QCOMPARE(b.indexOf(QStringLiteral("Firmware Version: 4")), -1);
}

void TestFirmware::fullRun_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("lastChunkSize");

    QTest::newRow("Firmware_4") << resourceImage(QStringLiteral("Firmware_4")) << 162 << 140;
    QTest::newRow("multiple of 256") << testImage(1024) << 4 << 0;
    QTest::newRow("one short chunk") << testImage(37, 5) << 1 << 37;
}

// A whole run against the simulated bootloader, wire timing on: the exact
// write calls, the flash afterwards, and the pedal restarting on the new
// firmware with the editor back to normal.
void TestFirmware::fullRun()
{
    QFETCH(QByteArray, image);
    QFETCH(int, chunks);
    QFETCH(int, lastChunkSize);
    QVERIFY(!image.isEmpty());

    WindowBench b;
    b.pedal().setFirmwareVersion(3);
    b.linkToBootloader();
    b.useImage(image);

    // The completion message comes before Go: nothing of Go is on the wire
    // when the run logs it is about to send it.
    const QList<QByteArray> expected = expectedRunWrites(image, 4);
    bool goAfterMessage = false;
    quint8 latencyWhileFlashing = 0;
    b.at(QStringLiteral("SEND GO COMMAND"), 1, [&] {
        goAfterMessage = b.fx.dialogs.informations == QStringList { CompleteText }
            && b.sim->writeCalls().size() == expected.size() - 7;
    });
    b.at(QStringLiteral("Start Erase Command"), 1, [&] { latencyWhileFlashing = b.bridgeLatency(); });
    b.upgrade();

    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    QVERIFY(goAfterMessage);
    COMPARE_WRITES(writtenBytes(*b.sim), expected);
    for (const SimulatedBridge::WriteCall &call : b.sim->writeCalls())
        QCOMPARE(call.parity, FT_PARITY_EVEN);

    const int chunkLine = b.indexOf(QStringLiteral("num of chunks: %1").arg(image.size() / 256));
    QVERIFY(chunkLine >= 0);
    QVERIFY(b.lines.at(chunkLine).scroll);
    QVERIFY(b.indexOf(QStringLiteral("num of bytes last chunk: %1").arg(lastChunkSize)) >= 0);
    QVERIFY(
        b.indexOf(QStringLiteral("chunk %1 size: %2").arg(chunks - 1).arg(lastChunkSize ? lastChunkSize : 256)) >= 0);

    // What the flash holds: the image from the start, the record in the last page.
    QCOMPARE(b.bootloader().readFlash(0x08000000, int(image.size())), image);
    QCOMPARE(b.bootloader().readFlash(0x0801FC00, 8), hex("0000000000000004"));

    // The pedal restarted on the new firmware; the editor is back to normal.
    b.fx.run(20);
    QVERIFY(!b.pedal().inBootloader());
    QCOMPARE(b.pedal().firmwareVersion(), 4);
    QVERIFY(!b.window().isVisible());
    QVERIFY(b.window().upgradeButton()->isEnabled());
    QCOMPARE(b.window().progressBar()->value(), 0);
    QVERIFY(!b.state().firmwareUpgradeMode());
    QVERIFY(!b.menu("menuFirmwareUpgradeMode")->isChecked());
    QVERIFY(!b.menu("menuStartFirmwareUpgrade")->isVisible());
    QVERIFY(!b.menu("menuStartFirmwareUpgrade")->isEnabled());
    // The pedal found in its bootloader told nothing of its firmware.
    QCOMPARE(b.fx.dialogs.confirmations.value(0),
        QStringLiteral("Write firmware 4 to the pedal? Its current firmware is not known.\r\n"
                       "Keep the pedal connected until the upgrade is complete."));
    // The restarting pedal is let go, and linked again (the answer is Yes)
    // once it has started.
    QVERIFY(!b.core().transport().isOpen());
    QVERIFY(!b.button("btnRequest")->isEnabled());
    QVERIFY(!b.button("btnUpload")->isEnabled());
    QVERIFY(b.menu("menuScan")->isEnabled());
    b.fx.run(LinkController::RestartMs);
    QVERIFY(b.fx.settle());
    QVERIFY(b.core().transport().isOpen());
    QVERIFY(!b.menu("menuScan")->isEnabled());
    QVERIFY(b.button("btnUpload")->isEnabled());
    QVERIFY(b.core().session().isListening());
    QCOMPARE(b.core().transport().parity(), FT_PARITY_NONE);
    QCOMPARE(b.sim->bridge().hostParity(), FT_PARITY_NONE);
    QCOMPARE(latencyWhileFlashing, quint8(1));
    QCOMPARE(b.bridgeLatency(), quint8(16));

    // The next identification is read as a pedal reply again and reports
    // firmware 4, which passes the firmware gate.
    b.fx.dialogs.reset();
    auto identify = b.core().storedEffect().getEffectFromPedal();
    QVERIFY(b.fx.finish(identify));
    QCOMPARE(b.state().firmwareVersion(), quint32(4));
    for (const QString &text : b.fx.dialogs.informations)
        QVERIFY2(!text.startsWith(QStringLiteral("A firmware upgrade is required")), qPrintable(text));
}

// The worked example of the 41,356-byte image, as the log shows it.
void TestFirmware::workedExampleFirmware4()
{
    WindowBench b;
    b.linkToBootloader();
    int barValue = -1, barMaximum = -1;
    b.at(QStringLiteral("Address: 0800A100"), 1, [&] {
        barValue = b.window().progressBar()->value();
        barMaximum = b.window().progressBar()->maximum();
    });
    // The erase shows a busy bar until the bootloader reports it done; the
    // read-back counts its blocks, the record's included.
    bool busyDuringErase = false;
    b.at(QStringLiteral("received: 79"), 1, [&] { busyDuringErase = b.window().progressBar()->maximum() == 0; });
    QString verifyFormat;
    int verifyValue = -1, verifyMaximum = -1;
    b.at(QStringLiteral("Verify address: 08000100"), 1, [&] {
        verifyFormat = b.window().progressBar()->format();
        verifyValue = b.window().progressBar()->value();
        verifyMaximum = b.window().progressBar()->maximum();
    });
    b.upgrade();
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });

    // In order, each with the way it is written (true: printLine).
    const QList<LogLine> expected = {
        { QStringLiteral("********************FIRMWARE UPGRADE********************"), true },
        { QStringLiteral("Firmware num of bytes: 41356"), true },
        { QStringLiteral("num of chunks: 161"), true },
        { QStringLiteral("num of bytes last chunk: 140"), true },
        { QStringLiteral("chunk 0 size: 256"), true },
        { QStringLiteral("chunk 161 size: 140"), true },
        { QStringLiteral("Start Erase Command"), false },
        { QStringLiteral("received: 79"), false },
        { QStringLiteral("ACK"), false },
        { QStringLiteral("Erase complete"), true },
        { QStringLiteral("Start Write Command"), false },
        { QStringLiteral("SEND WRITE COMMAND"), true },
        { QStringLiteral("SEND ADDRESS + CHECKSUM"), true },
        { QStringLiteral("Address: 08000000"), true },
        { QStringLiteral("address checksum: 08"), true },
        { QStringLiteral("SEND N BYTE + DATA + CHECKSUM"), true },
        { QStringLiteral("N_byte: FF"), true },
        { QStringLiteral("chunk size: 256"), true },
        { QStringLiteral("Address: 08000100"), true },
        { QStringLiteral("Address: 0800A100"), true },
        { QStringLiteral("N_byte: 8B"), true },
        { QStringLiteral("chunk size: 140"), true },
        { QStringLiteral("Address: 0801FC00"), true },
        { QStringLiteral("address checksum: F5"), true },
        { QStringLiteral("VERIFY FLASH"), true },
        { QStringLiteral("Verify address: 08000000"), true },
        { QStringLiteral("Verify address: 0800A100"), true },
        { QStringLiteral("Verify address: 0801FC00"), true },
        { QStringLiteral("Verify complete"), true },
        { QStringLiteral("SEND GO COMMAND"), true },
        { QStringLiteral("SEND ADDRESS + CHECKSUM"), true },
        { QStringLiteral("Address: 08000000"), true },
        { QStringLiteral("address checksum: 08"), true },
    };
    int from = 0;
    for (const LogLine &line : expected) {
        const int at = b.indexOf(line.text, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing after line %1: %2").arg(from).arg(line.text)));
        QVERIFY2(b.lines.at(at).scroll == line.scroll, qPrintable(line.text));
        from = at + 1;
    }
    // The data checksum of the last chunk, computed independently.
    const QByteArray image = resourceImage(QStringLiteral("Firmware_4"));
    const QByteArray last = image.mid(161 * 256);
    QCOMPARE(last.size(), 140);
    const QString checksum = QStringLiteral("data checksum: ")
        + QStringLiteral("%1").arg(xorChecksum(hex("8B") + last), 2, 16, QLatin1Char('0')).toUpper();
    QVERIFY(b.indexOf(checksum, b.indexOf(QStringLiteral("Address: 0800A100"))) >= 0);
    QCOMPARE(barValue, 161);
    QCOMPARE(barMaximum, 162);
    QVERIFY(busyDuringErase);
    QVERIFY(verifyFormat.startsWith(QStringLiteral("Verifying")));
    QCOMPARE(verifyValue, 1);
    QCOMPARE(verifyMaximum, 163);
}

// The split logs each chunk's text once and the last chunk's size twice.
void TestFirmware::splitLog()
{
    CoreBench b;
    b.linkToBootloader();
    const QByteArray image = testImage(600, 9);
    b.useImage(image);
    b.upgrade();

    const auto chunkHex = [&](int i) { return QString::fromLatin1(image.mid(i * 256, 256).toHex().toUpper()); };
    QList<LogLine> expected = {
        { QStringLiteral("Firmware num of bytes: 600"), true },
        { QStringLiteral("num of chunks: 2"), true },
        { QStringLiteral("num of bytes last chunk: 88"), true },
    };
    for (int i = 0; i < 3; ++i) {
        if (i == 2)
            expected.append({ QStringLiteral("num of bytes last chunk: 88"), true });
        expected.append({ QStringLiteral("chunk from string %1: ").arg(i), false });
        expected.append({ chunkHex(i), false });
        expected.append({ QStringLiteral("chunk %1 size: %2").arg(i).arg(i == 2 ? 88 : 256), true });
        expected.append({ QString(), false });
        expected.append({ QString(), false });
    }
    expected.append({ QStringLiteral("Start Erase Command"), false });

    const int start = b.indexOf(QStringLiteral("Firmware num of bytes: 600"));
    QVERIFY(start >= 0);
    QVERIFY(b.lines.size() >= start + expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(b.lines.at(start + i).text, expected.at(i).text);
        QCOMPARE(b.lines.at(start + i).scroll, expected.at(i).scroll);
    }
}

void TestFirmware::nackStopsRun_data()
{
    // A 600-byte image: three chunks. The counts below are the writes of a
    // run up to and including the frame that is refused.
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("writes");
    QTest::addColumn<QString>("where");

    using F = SimulatedBootloader::Frame;
    QTest::newRow("erase command") << int(F::Command) << 1 << 1 << QStringLiteral("while erasing the flash");
    QTest::newRow("global erase") << int(F::EraseRequest) << 1 << 2 << QStringLiteral("while erasing the flash");
    QTest::newRow("address of chunk 1") << int(F::Address) << 2 << 2 + 6 + 3
                                        << QStringLiteral("while writing chunk 1 at address 08000100");
    QTest::newRow("data of chunk 2") << int(F::WriteData) << 3 << 2 + 18
                                     << QStringLiteral("while writing chunk 2 at address 08000200");
    QTest::newRow("firmware record") << int(F::WriteData) << 4 << 2 + 18 + 13
                                     << QStringLiteral("while writing the firmware record at address 0801FC00");
    QTest::newRow("read-back") << int(F::ReadCount) << 1 << 2 + 18 + 13 + 3
                               << QStringLiteral("while verifying chunk 0 at address 08000000");
    // Erase, four Write Memory and four Read Memory commands come first.
    QTest::newRow("go") << int(F::Command) << 10 << 2 + 18 + 13 + 12 + 2
                        << QStringLiteral("while sending the Go command");
}

// Any NACK stops the run at once: nothing more is written, no Go address
// follows, the pedal stays in its bootloader with the window open, and a
// second run goes through.
void TestFirmware::nackStopsRun()
{
    QFETCH(int, frame);
    QFETCH(int, occurrence);
    QFETCH(int, writes);
    QFETCH(QString, where);

    WindowBench b;
    b.linkToBootloader();
    const QByteArray image = testImage(600, 3);
    b.useImage(image);
    b.bootloader().nackFrame(SimulatedBootloader::Frame(frame), occurrence);
    b.upgrade();

    const QString failure = QStringLiteral("Firmware Upgrade failed ") + where
        + QStringLiteral(": the bootloader answered NOT ACK. The pedal stays in its bootloader; "
                         "click Upgrade Firmware to try again.");
    QStringList shown = b.fx.dialogs.informations;
    // Only a verified write gets as far as the completion message.
    if (where.contains(QStringLiteral("Go command")))
        QCOMPARE(shown.takeFirst(), CompleteText);
    QCOMPARE(shown, QStringList { failure });
    QVERIFY(b.indexOf(QStringLiteral("NOT ACK")) >= 0);
    // The same without the advice for the window's user, for another front end.
    QCOMPARE(b.flasher().failureSummary(),
        QStringLiteral("Firmware Upgrade failed ") + where + QStringLiteral(": the bootloader answered NOT ACK"));

    const QList<QByteArray> full = expectedRunWrites(image, 4);
    COMPARE_WRITES(writtenBytes(*b.sim), full.mid(0, writes));
    QVERIFY(b.pedal().inBootloader());
    QVERIFY(b.window().isVisible());
    QVERIFY(b.window().upgradeButton()->isEnabled());
    QVERIFY(!b.flasher().isRunning());
    QVERIFY(b.state().firmwareUpgradeMode());
    QCOMPARE(b.core().transport().parity(), FT_PARITY_EVEN);
    QCOMPARE(b.bridgeLatency(), quint8(16));

    b.upgrade();
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    COMPARE_WRITES(writtenBytes(*b.sim), full);
    b.fx.run(20);
    QVERIFY(!b.pedal().inBootloader());
    QCOMPARE(b.bootloader().readFlash(0x08000000, int(image.size())), image);
}

void TestFirmware::silence_data()
{
    QTest::addColumn<int>("acksBefore");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("limitMs");

    // After the erase command's ACK the global erase goes unanswered.
    QTest::newRow("erase") << 1 << QStringLiteral("while erasing the flash") << WaitLimits::FlashEraseMs;
    // Erase (2) and chunk 0 (3) answered, then chunk 1's command and address.
    QTest::newRow("data of chunk 1") << 7 << QStringLiteral("while writing chunk 1 at address 08000100")
                                     << WaitLimits::BootloaderAckMs;
}

// A bootloader that stops answering ends the run after the frame's limit,
// not never; the next run (answers back) succeeds.
void TestFirmware::silence()
{
    QFETCH(int, acksBefore);
    QFETCH(QString, where);
    QFETCH(int, limitMs);

    CoreBench b;
    b.linkToBootloader();
    const QByteArray image = testImage(600, 4);
    b.useImage(image);
    qint64 failedAtUs = -1;
    b.at(QStringLiteral("ACK"), acksBefore, [&] { b.pedal().setSilent(true); });
    b.hooks.append([&](const QString &line) {
        if (line.startsWith(QStringLiteral("Firmware Upgrade failed")))
            failedAtUs = b.fx.clock.nowUs();
    });
    b.upgrade();

    QCOMPARE(b.fx.dialogs.informations,
        QStringList { QStringLiteral("Firmware Upgrade failed ") + where
            + QStringLiteral(": the bootloader did not answer. The pedal stays in its bootloader; "
                             "click Upgrade Firmware to try again.") });
    const qint64 lastWriteUs = b.sim->writeCalls().last().atUs;
    const qint64 waitedMs = (failedAtUs - lastWriteUs) / 1000;
    QVERIFY2(waitedMs >= limitMs && waitedMs < limitMs + 100, qPrintable(QString::number(waitedMs)));
    QVERIFY(!b.sim->hostWrites().contains(hex("21DE")));
    QVERIFY(b.pedal().inBootloader());

    b.hooks.clear();
    b.pedal().setSilent(false);
    b.upgrade();
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    QCOMPARE(b.bootloader().readFlash(0x08000000, int(image.size())), image);
}

void TestFirmware::verifyMismatch_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("where");

    QTest::newRow("chunk 1") << quint32(0x08000105) << QStringLiteral("while verifying chunk 1 at address 08000105");
    QTest::newRow("last byte") << quint32(0x08000257) << QStringLiteral("while verifying chunk 2 at address 08000257");
    QTest::newRow("firmware record") << quint32(0x0801FC07)
                                     << QStringLiteral("while verifying the firmware record at address 0801FC00");
}

// Flash that does not read back as written is a failed upgrade: no
// completion message, no Go; a second run erases and writes it afresh.
void TestFirmware::verifyMismatch()
{
    QFETCH(quint32, address);
    QFETCH(QString, where);

    WindowBench b;
    b.linkToBootloader();
    const QByteArray image = testImage(600, 6);
    b.useImage(image);
    b.at(QStringLiteral("VERIFY FLASH"), 1, [&] {
        QByteArray &flash = b.bootloader().flash();
        const int offset = int(address - 0x08000000u);
        flash[offset] = char(quint8(flash.at(offset)) ^ 0x10);
    });
    b.upgrade();

    QCOMPARE(b.fx.dialogs.informations.size(), 1);
    const QString shown = b.fx.dialogs.informations.first();
    QVERIFY2(
        shown.startsWith(QStringLiteral("Firmware Upgrade failed ") + where + QStringLiteral(": the flash holds ")),
        qPrintable(shown));
    QVERIFY(!b.sim->hostWrites().contains(hex("21DE")));
    QVERIFY(b.pedal().inBootloader());
    QVERIFY(b.window().isVisible());

    b.hooks.clear();
    b.upgrade();
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    QCOMPARE(b.bootloader().readFlash(0x08000000, int(image.size())), image);
}

void TestFirmware::unplugDuringWrite()
{
    WindowBench b;
    b.linkToBootloader();
    b.useImage(testImage(600, 7));
    // The cable comes out in the middle of chunk 1's data.
    b.sim->bridge().unplugAfterHostBytes(4 + 2 + 5 + 1 + 256 + 1 + 2 + 5 + 1 + 100);
    b.upgrade();

    // The loss ends the run quietly; the link says so once, with how to
    // finish the upgrade.
    QCOMPARE(b.fx.dialogs.informations, QStringList { LinkController::disconnectedMessage(true) });
    QVERIFY(b.window().isVisible());
    QVERIFY(b.window().upgradeButton()->isEnabled());
    QVERIFY(b.state().firmwareUpgradeMode());
    QVERIFY(!b.menu("menuStartFirmwareUpgrade")->isEnabled());

    // A second click says what is missing and writes nothing.
    b.fx.dialogs.informations.clear();
    b.sim->bridge().clearRecording();
    b.upgrade();
    QCOMPARE(b.fx.dialogs.informations,
        QStringList { QStringLiteral("Firmware Upgrade failed: the pedal is not linked; link it with Connection > "
                                     "Scan and Link first. Nothing was sent to the pedal.") });
    QVERIFY(b.sim->writeCalls().isEmpty());
}

// While a run waits for the bootloader the window stays responsive; a second
// click neither starts a second run nor disturbs the first.
void TestFirmware::secondClickDuringRun()
{
    WindowBench b;
    b.linkToBootloader();
    const QByteArray image = testImage(600, 8);
    b.useImage(image);
    bool disabledDuringRun = false;
    b.at(QStringLiteral("Start Write Command"), 1, [&] {
        disabledDuringRun = !b.window().upgradeButton()->isEnabled();
        b.window().upgradeButton()->click();
        b.flasher().upgrade();
    });
    b.upgrade();

    QVERIFY(disabledDuringRun);
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    COMPARE_WRITES(writtenBytes(*b.sim), expectedRunWrites(image, 4));
}

// An image too large for the flash below the record is refused before a
// byte is sent; the editor stays ready for another try.
void TestFirmware::oversizedImageRefused()
{
    WindowBench b;
    b.linkToBootloader();
    b.useImage(testImage(130049));
    b.upgrade();

    QCOMPARE(b.fx.dialogs.informations.size(), 1);
    const QString shown = b.fx.dialogs.informations.first();
    QVERIFY2(shown.startsWith(QStringLiteral("Firmware Upgrade failed: The firmware image has 130049 bytes")),
        qPrintable(shown));
    QVERIFY(shown.endsWith(QStringLiteral("Nothing was sent to the pedal.")));
    QCOMPARE(b.flasher().failedStep(), FirmwareFlasher::Step::Image);
    QCOMPARE(b.flasher().failureSummary() + QStringLiteral(". Nothing was sent to the pedal."), shown);
    QVERIFY(b.sim->writeCalls().isEmpty());
    QVERIFY(b.window().isVisible());
    QVERIFY(b.window().upgradeButton()->isEnabled());
    QCOMPARE(b.bridgeLatency(), quint8(16));

    const QByteArray image = testImage(512, 2);
    b.useImage(image);
    b.upgrade();
    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    QCOMPARE(b.bootloader().readFlash(0x08000000, int(image.size())), image);
    QVERIFY(!b.flasher().failed());
    QVERIFY(b.flasher().failureSummary().isEmpty());
}

// An image that is not one of the four the editor carries (a file, for the
// command line) goes out with the number it is given in its record.
void TestFirmware::imageChosenWithItsNumber()
{
    WindowBench b;
    b.pedal().setFirmwareVersion(4);
    b.linkToBootloader();
    const QByteArray image = testImage(600, 3);
    b.useImage(image);
    b.flasher().selectNamedFirmware(QStringLiteral("pedal-2.bin"), 2);
    QCOMPARE(b.flasher().firmwareNumber(), 2);
    QCOMPARE(b.flasher().firmwareResourceName(), QStringLiteral("pedal-2.bin"));
    b.upgrade();

    QCOMPARE(b.fx.dialogs.informations, QStringList { CompleteText });
    COMPARE_WRITES(writtenBytes(*b.sim), expectedRunWrites(image, 2));
    QCOMPARE(b.bootloader().readFlash(0x0801FC00, 8), hex("0000000000000002"));
    b.fx.run(20);
    QCOMPARE(b.pedal().firmwareVersion(), 2);
}

QTEST_MAIN(TestFirmware)
#include "tst_firmware.moc"
