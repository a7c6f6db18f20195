// How long the window's thread is unavailable during each operation: the
// editor with its windows (main window and debug console shown) on the real
// clock and the real event loop, each operation started as its button or
// menu item starts it and run to its end, while a 1 ms precise timer notes
// the longest gap between two of its ticks (EventLoopMonitor). Once against
// the in-process simulated pedal, once through the serial backend to
// strellx-pedal-sim on a pseudo-terminal. The version check asks a small web
// site on 127.0.0.1 that answers "1.7", so the New Version window opens.
//
// Goal: under 50 ms for every operation.

#include "BenchSupport.h"
#include "SimulatorProcess.h"

#include "core/Clock.h"
#include "editor/Parameter.h"
#include "shell/ui/DebugConsole.h"
#include "shell/ui/EditorApp.h"
#include "sim/SimulatedBackend.h"
#include "transport/SerialPortBackend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>

#include <cstdio>
#include <memory>

namespace {

// The limit that summary() compares the longest gap of all operations against.
constexpr double GoalMs = 50;
constexpr int Gain = 0, ImpulseResponse = 5;

// A web site on the loopback address that answers every request with one
// version number.
class VersionSite : public QObject
{
public:
    explicit VersionSite(const QByteArray &version)
    {
        const QByteArray body = version;
        // The whole response is built once: a 200 with a text body and its length (3 bytes for
        // "1.7"), and the connection closed after it.
        m_answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
        // Listens on any free port of the loopback address; base() reads the port actually taken.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_buffers[socket] += socket->readAll();
                    // A request can arrive in pieces, so bytes are gathered per socket until the
                    // blank line that ends the headers.
                    if (!m_buffers[socket].contains("\r\n\r\n"))
                        return;
                    // Removed before answering, so no entry outlives its socket.
                    m_buffers.remove(socket);
                    socket->write(m_answer);
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself once closed; its readyRead lambda goes with it, as
                // the socket is that connection's context.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// The lowest `bytes` bytes of v, least significant first, e.g. le(48000, 4) gives 0x80 0xBB 0x00
// 0x00.
QByteArray le(quint32 v, int bytes)
{
    QByteArray out;
    for (int k = 0; k < bytes; ++k)
        out += char((v >> (8 * k)) & 0xFF);
    return out;
}

// A mono 24-bit, 48 kHz impulse response of one second: a decaying noise.
QByteArray impulseResponseWav()
{
    constexpr int Samples = 48000;
    QByteArray data;
    data.reserve(Samples * 3);
    quint32 x = 12345;
    double level = 8388607.0;
    for (int i = 0; i < Samples; ++i) {
        x = x * 1103515245u + 12345u;
        // The top 24 bits of the 32-bit state, less 2^23 and divided by 2^23, fall in [-1, 1).
        const double noise = double(qint32(x >> 8) - (1 << 23)) / double(1 << 23);
        // Each sample is stored as its three low bytes, which two's complement makes a signed
        // 24-bit value.
        data += le(quint32(qint32(noise * level)), 3);
        // After 48,000 samples the level is about 0.9997^48000 ≈ 5.6e-7 of full scale.
        level *= 0.9997;
    }
    // The 16-byte PCM format block: format 1, one channel, 48,000 Hz, 144,000 bytes a second, 3
    // bytes per frame, 24 bits.
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(48000, 4) + le(48000 * 3, 4) + le(3, 2) + le(24, 2);
    const QByteArray body = "WAVE" + QByteArray("fmt ") + le(16, 4) + fmt + "data" + le(quint32(data.size()), 4) + data;
    // The RIFF size counts everything after it: 4 + 24 + 8 + 144,000 = 144,036 bytes.
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

// ended: the operation's condition held within its limit; ok: it ended and its check, if any,
// passed.
struct Result
{
    QString name;
    double maxGapMs = 0;
    int longGaps = 0;
    double seconds = 0;
    bool ended = false;
    bool ok = false;
};

// Runs the operations one after the other on one editor and notes, for
// each, the longest gap of the event loop from its start to its end.
class Operations
{
public:
    explicit Operations(BenchEditor &editor)
        : m_editor(editor)
    {
        // The monitor runs for this object's whole life; measure() resets it at each start and
        // restarts it after each stop.
        m_monitor.start();
        // Starts from the view's current last line, so consoleCaughtUp() holds until a new line is
        // logged.
        m_lastLine = editor.app()->debugConsole()->logView()->document()->lastBlock().text();
        // m_context as context, so the connection ends with this object while the log lives on.
        QObject::connect(&editor.core().log(), &DiagnosticLog::lineAdded, &m_context, [this](const QString &text) {
            ++m_lines;
            m_lastLine = text;
        });
    }

    EditorCore &core() { return m_editor.core(); }
    BenchDialogs &dialogs() { return m_editor.dialogs; }
    int lines() const { return m_lines; }

    // The console's view shows the last line logged.
    bool consoleCaughtUp() const
    {
        const DebugConsole *console = m_editor.app()->debugConsole();
        return console->logView()->document()->lastBlock().text() == m_lastLine;
    }

    // `start` begins the operation and returns whether it has ended; `check`
    // tells afterwards whether it did what it should. A short tail after the
    // end lets the windows catch up (console lines, repaints).
    void measure(const QString &name, const std::function<std::function<bool()>()> &start,
        const std::function<bool()> &check = {}, int limitMs = 60000)
    {
        Result r;
        r.name = name;
        // Nothing of the previous operation is still going on.
        Bench::runFor(300);
        QElapsedTimer timer;
        // Reset after the settle time, so its gaps are not counted.
        m_monitor.reset();
        timer.start();
        const std::function<bool()> ended = start();
        // Ended only when the operation says so, the session has no exchange running or waiting,
        // and the console shows the last line logged, so logging and showing count as part of the
        // operation.
        r.ended = Bench::runUntil([&] { return ended() && !core().session().isBusy() && consoleCaughtUp(); }, limitMs);
        r.seconds = double(timer.nsecsElapsed()) / 1e9;
        // The tail still lies inside the monitor's window, so repaints after the end count as gaps
        // of this operation, while r.seconds stops before it.
        Bench::runFor(100);
        m_monitor.stop();
        r.maxGapMs = m_monitor.maxGapMs();
        r.longGaps = m_monitor.longGaps();
        r.ok = r.ended && (!check || check());
        m_monitor.start();
        // E.g. "12.3 ms longest gap, 0 over 16 ms; 1.25 s", with " (FAILED)" added when not ok.
        Bench::row(r.name,
            QStringLiteral("%1 ms longest gap, %2 over 16 ms; %3%4")
                .arg(r.maxGapMs, 0, 'f', 1)
                .arg(r.longGaps)
                .arg(Bench::seconds(r.seconds))
                .arg(r.ok ? QString() : QStringLiteral(" (FAILED)")));
        m_results.append(r);
    }

    // A coroutine operation: ended when its task has.
    template <typename F> static std::function<bool()> task(F f)
    {
        // Calling f starts the operation at once; the task is kept in a shared pointer, so it
        // outlives this call and every copy of the predicate looks at the same one.
        auto t = std::make_shared<decltype(f())>(f());
        return [t] { return t->isReady(); };
    }

    const QList<Result> &results() const { return m_results; }

private:
    BenchEditor &m_editor;
    EventLoopMonitor m_monitor;
    QObject m_context;
    QList<Result> m_results;
    int m_lines = 0;
    QString m_lastLine;
};

// Every operation in the order a user might run them.
QList<Result> runAll(BenchEditor &editor, const QString &wavPath, const QString &bigWavPath, const QString &presetPath)
{
    Operations ops(editor);
    EditorCore &core = editor.core();
    using Ops = Operations;

    // Two seconds with nothing but the monitor running, giving the gap that measuring alone shows.
    ops.measure(QStringLiteral("idle, not linked yet (the monitor's own floor)"), [] {
        auto until = std::make_shared<QElapsedTimer>();
        until->start();
        return [until] { return until->elapsed() >= 2000; };
    });
    ops.measure(
        QStringLiteral("Scan and Link (with identification and request)"),
        [&] { return Ops::task([&] { return core.link().scanAndLink(); }); },
        [&] { return core.state().pedalLinked() && core.session().isListening() && core.parameters().isOpen(); });
    ops.measure(QStringLiteral("Get FX Stored on Pedal (identification)"),
        [&] { return Ops::task([&] { return core.storedEffect().getEffectFromPedal(); }); });
    ops.measure(
        QStringLiteral("Request Settings from Pedal"),
        [&] { return Ops::task([&] { return core.settings().requestSettings(); }); },
        [&] { return core.settings().receivedBytes().size() == 4 * core.parameters().numParameters() + 41; });
    ops.measure(
        QStringLiteral("Select an effect (Gain, Velvet Boost)"),
        [&] {
            core.browser().clickCategory(Gain);
            core.browser().clickEffect(core.browser().rowOf(QStringLiteral("Velvet Boost")));
            // Holds at once; measure() still waits for an idle session and a caught-up console.
            return [] { return true; };
        },
        [&] { return core.parameters().isOpen(); });
    ops.measure(
        QStringLiteral("Upload, its confirmation and automatic request"),
        [&] {
            auto upload = Ops::task([&] { return core.upload().upload(); });
            // Set once the automatic request has been seen scheduled, so the operation ends only
            // after that request has run too: no longer scheduled and none in progress.
            auto scheduled = std::make_shared<bool>(false);
            return [&core, upload, scheduled] {
                if (core.settings().isAutomaticRequestScheduled())
                    *scheduled = true;
                return upload() && *scheduled && !core.settings().isAutomaticRequestScheduled()
                    && !core.state().requestInProgress();
            };
        },
        [&] { return core.upload().status() == QStringLiteral("Upload complete"); });
    ops.measure(QStringLiteral("Assign"), [&] { return Ops::task([&] { return core.parameters().assign(); }); });
    ops.measure(
        QStringLiteral("Store settings"), [&] { return Ops::task([&] { return core.settings().storeSettings(); }); });
    ops.measure(
        QStringLiteral("Save preset (read-back, then the file)"),
        [&] {
            // The path the file dialog is answered with.
            editor.dialogs.fileAnswers = { presetPath };
            return Ops::task([&] { return core.presets().save(); });
        },
        [&] {
            // value() on an empty list gives an empty string, so no message at all counts as a
            // failure.
            return editor.dialogs.informations.value(editor.dialogs.informations.size() - 1)
                .startsWith(QStringLiteral("File saved successfully"));
        });
    // A knob moved since the save, so that the load has a value to send.
    for (int i = 0; i < core.parameters().numParameters(); ++i) {
        if (const Parameter *p = core.parameters().parameter(i); p && p->kind() == Parameter::Kind::Knob) {
            // The first knob moves half of 1024 positions with wrapping, e.g. 700 becomes 188 and
            // 100 becomes 612.
            core.parameters().setKnob(i, (p->position() + 512) % 1024);
            break;
        }
    }
    ops.measure(
        QStringLiteral("Load preset (the file, then the changed values sent)"),
        [&] {
            editor.dialogs.fileAnswers = { presetPath };
            // load() is not awaited; what it sends is waited for through the session's busy state
            // in measure().
            core.presets().load();
            return [] { return true; };
        },
        [&] {
            return editor.dialogs.informations.value(editor.dialogs.informations.size() - 1)
                .startsWith(QStringLiteral("File loaded successfully"));
        });
    ops.measure(
        QStringLiteral("Erase settings"), [&] { return Ops::task([&] { return core.settings().eraseSettings(); }); });
    ops.measure(QStringLiteral("EEPROM erase (50)"),
        [&] { return Ops::task([&] { return core.eeprom().erase(QStringLiteral("50")); }); });
    ops.measure(QStringLiteral("EEPROM read (50), 16,384 lines logged and shown"), [&] {
        const int before = ops.lines();
        auto read = Ops::task([&] { return core.eeprom().read(QStringLiteral("50")); });
        // Strictly more than 16,384 new lines, counted from before the read started.
        return [&ops, read, before] { return read() && ops.lines() - before > 16384; };
    });
    ops.measure(
        QStringLiteral("Load IR (24-bit WAV, Basic IR Loader selected)"),
        [&] {
            core.browser().clickCategory(ImpulseResponse);
            core.browser().clickEffect(core.browser().rowOf(QStringLiteral("Basic IR Loader")));
            editor.dialogs.fileAnswers = { wavPath };
            core.impulseResponses().loadImpulseResponse();
            return [] { return true; };
        },
        [&] { return !core.impulseResponses().image().isEmpty(); });
    {
        // A long recording: only the samples the effect takes are read, and
        // nothing of it stays in memory.
        const qint64 before = Bench::rssKb();
        // The memory row covers the whole of measure(), the settle time and tail included.
        ops.measure(
            QStringLiteral("Load IR (100 MB WAV, Basic IR Loader selected)"),
            [&] {
                editor.dialogs.fileAnswers = { bigWavPath };
                core.impulseResponses().loadImpulseResponse();
                return [] { return true; };
            },
            [&] { return !core.impulseResponses().image().isEmpty(); });
        Bench::row(QStringLiteral("  resident memory after it"),
            QStringLiteral("%1 KiB more than before").arg(Bench::rssKb() - before));
    }
    ops.measure(
        QStringLiteral("Upgrade Mode (pedal restarts into its bootloader)"),
        [&] { return Ops::task([&] { return core.bootloaderEntry().toggleUpgradeMode(); }); },
        [&] { return core.actions().isEnabled(EditorActions::StartFirmwareUpgrade); });
    ops.measure(
        QStringLiteral("Flash FIRMWARE_4 (erase, write, verify, Go)"),
        [&] {
            core.flasher().selectFirmware(QStringLiteral("Firmware_4"));
            auto ended = std::make_shared<bool>(false);
            // Connected before the upgrade starts, so a finished signal during the start is not
            // missed; single-shot, so the connection does not stay for later runs.
            QObject::connect(
                &core.flasher(), &FirmwareFlasher::finished, &core.flasher(), [ended](bool) { *ended = true; },
                Qt::SingleShotConnection);
            auto upgrade = Ops::task([&] { return core.flasher().upgrade(); });
            // Both the signal and the task's end are needed.
            return [ended, upgrade] { return *ended && upgrade(); };
        },
        [&] { return !core.flasher().failed(); }, 120000);
    ops.measure(
        QStringLiteral("Version check (HTTP on 127.0.0.1, New Version window)"),
        [&] {
            auto ended = std::make_shared<bool>(false);
            // The same single-shot pattern; ended on checkFinished alone, as check() returns no
            // task.
            QObject::connect(
                &core.versionCheck(), &VersionCheck::checkFinished, &core.versionCheck(), [ended] { *ended = true; },
                Qt::SingleShotConnection);
            core.versionCheck().check();
            return [ended] { return *ended; };
        },
        [&] { return core.versionCheck().newVersion() == QStringLiteral("1.7"); });
    ops.measure(QStringLiteral("Unlink"), [&] { return Ops::task([&] { return core.link().unlink(); }); });
    return ops.results();
}

void summary(const QList<Result> &results)
{
    double worst = 0;
    QString worstName;
    int failed = 0;
    for (const Result &r : results) {
        // Strictly greater, so of equal gaps the first operation's name is kept; with every gap at
        // 0 the name stays empty.
        if (r.maxGapMs > worst) {
            worst = r.maxGapMs;
            worstName = r.name;
        }
        failed += r.ok ? 0 : 1;
    }
    Bench::row(QStringLiteral("longest gap of all"), QStringLiteral("%1 ms (%2)").arg(worst, 0, 'f', 1).arg(worstName));
    // E.g. a worst gap of 49.9 ms meets the goal and 50.0 ms misses it.
    Bench::row(QStringLiteral("goal: under %1 ms for every operation").arg(GoalMs),
        worst < GoalMs ? QStringLiteral("met") : QStringLiteral("MISSED"));
    if (failed)
        Bench::row(QStringLiteral("operations that did not do their work"), QString::number(failed));
}

EditorCore::Options options(const VersionSite &site)
{
    EditorCore::Options o = FixtureBase::testOptions();
    // The version check of both editors asks the loopback site.
    o.websiteBase = site.base();
    return o;
}

void showWindows(BenchEditor &editor)
{
    editor.app()->debugConsole()->show();
    // The console gets 300 ms to show and paint before the first measurement.
    Bench::runFor(300);
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    // The loopback site is reached directly, whatever proxy the machine has.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    std::printf("Longest time the window's thread is unavailable, per operation (goal < %.0f ms)\n", GoalMs);

    // Lives for all of main(), so both runs ask the same site.
    VersionSite site("1.7");
    QTemporaryDir dir;
    const QString wavPath = QDir(dir.path()).filePath(QStringLiteral("room.wav"));
    const QString presetPath = QDir(dir.path()).filePath(QStringLiteral("preset.txt"));
    QFile wav(wavPath);
    if (!wav.open(QIODevice::WriteOnly) || wav.write(impulseResponseWav()) < 0)
        return 1;
    wav.close();
    // 100 MB of silence after the same header: a file far longer than any
    // impulse response (sparse on disk).
    const QString bigWavPath = QDir(dir.path()).filePath(QStringLiteral("long.wav"));
    {
        constexpr quint32 DataBytes = 100 * 1000 * 1000;
        const QByteArray fmt = le(1, 2) + le(1, 2) + le(48000, 4) + le(48000 * 3, 4) + le(3, 2) + le(24, 2);
        // The RIFF size is 36 plus the data: the 4-byte WAVE tag, the 24-byte format chunk and the
        // 8-byte data header, giving a 44-byte header and a 100,000,044-byte file.
        const QByteArray header = "RIFF" + le(36 + DataBytes, 4) + "WAVE" + QByteArray("fmt ") + le(16, 4) + fmt
            + "data" + le(DataBytes, 4);
        QFile big(bigWavPath);
        // resize() extends the file past the header without writing the data; any failure ends the
        // program with 1, as for the small file.
        if (!big.open(QIODevice::WriteOnly) || big.write(header) < 0 || !big.resize(header.size() + DataBytes))
            return 1;
    }
    RealClock clock;
    int failures = 0;

    Bench::heading(QStringLiteral("In-process simulated pedal, real clock (%1)").arg(QGuiApplication::platformName()));
    {
        auto sim = std::make_shared<SimulatedBackend>(clock);
        sim->pedal().setStoredEffect(5, 3);
        BenchEditor editor(clock, { sim }, true, options(site));
        editor.start();
        showWindows(editor);
        const QList<Result> results = runAll(editor, wavPath, bigWavPath, presetPath);
        summary(results);
        for (const Result &r : results)
            failures += r.ok ? 0 : 1;
    }

    Bench::heading(QStringLiteral("Serial backend, strellx-pedal-sim on a pseudo-terminal (latency 16 ms)"));
    {
        // Declared before the editor, so at the end of the block the editor goes first, and only
        // then is the simulator killed and reaped.
        SimulatorProcess sim;
        if (!sim.start({ QStringLiteral("--effect"), QStringLiteral("5:3") })) {
            Bench::row(QStringLiteral("result"), QStringLiteral("FAILED: strellx-pedal-sim did not start"));
            return 1;
        }
        // The serial backend opens the terminal the simulator printed.
        BenchEditor editor(clock, { std::make_shared<SerialPortBackend>(sim.path()) }, true, options(site));
        editor.start();
        showWindows(editor);
        const QList<Result> results = runAll(editor, wavPath, bigWavPath, presetPath);
        summary(results);
        for (const Result &r : results)
            failures += r.ok ? 0 : 1;
    }
    // Failed operations of both runs count; a missed goal alone leaves the exit code at 0.
    return failures == 0 ? 0 : 1;
}
