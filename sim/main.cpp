// strellx-pedal-sim: the simulated pedal on a pseudo-terminal. Prints the
// terminal's path as its first line; any serial program can then open it.
// When its standard input is not a terminal, each line there is a command:
// "state" prints the pedal's whole state as one line of JSON, for the
// program (a test, a script) that started it.

#include "PtyServer.h"
#include "SimulatedBackend.h"
#include "core/Clock.h"

#include "files/BoundedFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// Parses one --fault value (KIND, KIND:A or KIND:A:B) and sets that fault on the pedal. The part
// count must match the kind exactly, so "silent:1" or a bare "slow" fails with the unknown-fault
// message and a false return.
bool applyFault(const QString &fault, SimulatedBackend &backend, QString *error)
{
    const QStringList parts = fault.split(QLatin1Char(':'));
    const QString kind = parts.value(0);
    bool ok1 = true;
    bool ok2 = true;
    // A missing part leaves a or b at 0 with its ok flag true; the size checks below keep those
    // defaults from being used. For "split:3:20", a is 3 and b is 20.
    const int a = parts.size() > 1 ? parts.at(1).toInt(&ok1) : 0;
    const int b = parts.size() > 2 ? parts.at(2).toInt(&ok2) : 0;
    SimulatedPedal &pedal = backend.pedal();
    if (kind == QLatin1String("silent") && parts.size() == 1) {
        pedal.setSilent(true);
    } else if (kind == QLatin1String("slow") && parts.size() == 2 && ok1) {
        pedal.setExtraReplyDelayMs(a);
    } else if (kind == QLatin1String("split") && parts.size() == 3 && ok1 && ok2) {
        pedal.setReplySplit(a, b);
    } else if (kind == QLatin1String("nack-write") && parts.size() == 2 && ok1) {
        pedal.bootloader().nackFrame(SimulatedBootloader::Frame::WriteData, a);
    } else if (kind == QLatin1String("nack-command") && parts.size() == 2 && ok1) {
        pedal.bootloader().nackFrame(SimulatedBootloader::Frame::Command, a);
    } else if (kind == QLatin1String("nack-erase") && parts.size() == 2 && ok1) {
        pedal.bootloader().nackFrame(SimulatedBootloader::Frame::EraseRequest, a);
    } else {
        *error = QStringLiteral("unknown fault: %1").arg(fault);
        return false;
    }
    return true;
}

// A saved state is a few hundred KiB; anything far larger is not one.
constexpr qint64 StateFileLimit = 4 * 1024 * 1024;

// Reads a saved state of at most StateFileLimit bytes, parses it as JSON and hands the object to
// the backend. Each of the three failures puts the path and reason in *error and returns false.
bool loadState(const QString &path, SimulatedBackend &backend, QString *error)
{
    const BoundedFile::Contents contents = BoundedFile::read(path, StateFileLimit);
    if (!contents.ok()) {
        *error = contents.error;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &parseError);
    // A well-formed JSON array or bare value also fails here, not only text that does not parse.
    if (!document.isObject()) {
        *error = QStringLiteral("%1: not a saved pedal state (%2)").arg(path, parseError.errorString());
        return false;
    }
    QString why;
    if (!backend.restoreState(document.object(), &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

// The commands on standard input, one per line.
void runCommand(const QByteArray &line, SimulatedBackend &backend, PtyServer &server)
{
    // trimmed() drops a carriage return and surrounding spaces, so "state\r" from a CRLF writer
    // still matches.
    const QByteArray command = line.trimmed();
    if (command == "state") {
        // Whatever the program wrote last is taken in first.
        server.takeWrites();
        // Compact JSON holds no newlines, so the reply is exactly one line and the reader can
        // split on '\n'.
        const QByteArray json = QJsonDocument(backend.state()).toJson(QJsonDocument::Compact);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        std::fputc('\n', stdout);
        // Flushed at once because stdout to a pipe is block-buffered and the program that sent the
        // command waits for this line.
        std::fflush(stdout);
    } else if (!command.isEmpty()) {
        std::fprintf(stderr, "unknown command: %s (known: state)\n", command.constData());
    }
}

} // namespace

// Builds the pedal from the options in a fixed order: saved state first, then firmware, effect and
// faults on top of it, then the bridge settings. Only then does it open the pseudo-terminal and
// print its path. Bad options exit with 2 and a failed open exits with 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("strellx-pedal-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated Strell X pedal on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption firmware(QStringLiteral("firmware"), QStringLiteral("Firmware version the pedal reports."),
        QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption effect(QStringLiteral("effect"),
        QStringLiteral("Effect stored on the pedal, from the embedded catalogue."), QStringLiteral("NUMBER[:VERSION]"));
    const QCommandLineOption latency(QStringLiteral("latency"), QStringLiteral("Bridge latency timer in ms."),
        QStringLiteral("MS"), QStringLiteral("16"));
    const QCommandLineOption fault(QStringLiteral("fault"),
        QStringLiteral("silent | slow:MS | split:PARTS:GAPMS | nack-write:K | "
                       "nack-command:K | nack-erase:K (repeatable)"),
        QStringLiteral("FAULT"));
    const QCommandLineOption bootloader(
        QStringLiteral("bootloader"), QStringLiteral("Start in the system bootloader."));
    const QCommandLineOption fast(QStringLiteral("fast"), QStringLiteral("Bytes travel in no time; no latency timer."));
    const QCommandLineOption state(QStringLiteral("state"),
        QStringLiteral("Start from a pedal state saved as JSON (by the \"state\" command on standard input, or "
                       "by strellx); the other options then change it."),
        QStringLiteral("FILE"));
    parser.addOptions({ firmware, effect, latency, fault, bootloader, fast, state });
    parser.process(app);

    // The backend times everything by this clock, so the simulator runs at wall-clock pace.
    RealClock clock;
    SimulatedBackend backend(clock);
    SimulatedPedal &pedal = backend.pedal();
    SimulatedBridge &bridge = backend.bridge();

    // The state is loaded before any option is applied, so the options change the loaded pedal
    // instead of being overwritten by it.
    if (parser.isSet(state)) {
        QString error;
        if (!loadState(parser.value(state), backend, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }

    // The firmware value is checked even when only --state is given, in which case it is the
    // default "4".
    bool ok = false;
    const int firmwareVersion = parser.value(firmware).toInt(&ok);
    if (!ok || firmwareVersion < 0 || firmwareVersion > 255) {
        std::fprintf(stderr, "bad --firmware\n");
        return 2;
    }
    // With a saved state, the default firmware is not forced on the pedal; only an explicit
    // --firmware replaces the saved version.
    if (!parser.isSet(state) || parser.isSet(firmware))
        pedal.setFirmwareVersion(firmwareVersion);
    if (parser.isSet(effect)) {
        const QStringList parts = parser.value(effect).split(QLatin1Char(':'));
        bool okNumber = false;
        bool okVersion = true;
        // Base 0 accepts decimal, 0x-prefixed hex, or octal with a leading 0: "0x2A:3" gives
        // number 42 and version 3.
        const int number = parts.at(0).toInt(&okNumber, 0);
        // Without :VERSION the version is -1, which is passed to setStoredEffect as is.
        const int version = parts.size() > 1 ? parts.at(1).toInt(&okVersion) : -1;
        // "12:3:4" fails on the part count, and any number above 0xFFFF fails the range check.
        if (!okNumber || !okVersion || parts.size() > 2 || number < 0 || number > 0xFFFF) {
            std::fprintf(stderr, "bad --effect\n");
            return 2;
        }
        pedal.setStoredEffect(number, version);
    }
    // --fault may repeat; faults apply in command-line order, and the first bad one ends the
    // program.
    for (const QString &f : parser.values(fault)) {
        QString error;
        if (!applyFault(f, backend, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }
    // The latency timer is one byte, so only 0..255 ms passes; ok is reused from the firmware
    // check and reset by toInt.
    const int latencyMs = parser.value(latency).toInt(&ok);
    if (!ok || latencyMs < 0 || latencyMs > 255) {
        std::fprintf(stderr, "bad --latency\n");
        return 2;
    }

    // The host side of the bridge is reset, then set to the pedal's baud rate, 8 data bits, 1 stop
    // bit, no parity and the checked latency timer.
    bridge.resetHostSide();
    bridge.setBaudRate(SimulatedBridge::PedalBaud);
    bridge.setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    bridge.setLatencyTimer(quint8(latencyMs));
    // --fast switches wire timing off; the latency timer above is still stored.
    bridge.setWireTimingEnabled(!parser.isSet(fast));
    if (parser.isSet(bootloader))
        pedal.enterBootloaderNow();

    // The server wraps the configured bridge. Nothing goes to stdout before the path, so the path
    // is the first line a reader sees.
    PtyServer server(bridge);
    QString error;
    if (!server.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", server.slavePath().constData());
    std::fflush(stdout);

    // Commands only from a pipe or a file: reading a terminal would stop a
    // simulator started in the background.
    std::unique_ptr<QSocketNotifier> commands;
    QByteArray pendingInput;
    if (!::isatty(STDIN_FILENO)) {
        commands = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(commands.get(), &QSocketNotifier::activated, [&] {
            char buffer[4096];
            // One read of up to 4096 bytes may hold part of a line or several lines; they collect
            // in pendingInput.
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // A negative result, a read error, is handled like end of input, so it too switches
            // the notifier off.
            if (n <= 0) {
                commands->setEnabled(false); // end of input: the simulator runs on
                return;
            }
            pendingInput.append(buffer, int(n));
            qsizetype end = 0;
            // Each complete line runs as a command without its '\n'; a trailing partial line waits
            // in pendingInput for the next read.
            while ((end = pendingInput.indexOf('\n')) >= 0) {
                runCommand(pendingInput.left(end), backend, server);
                pendingInput.remove(0, end + 1);
            }
        });
    }
    // The lambda captures commands, pendingInput, backend and server by reference; all of them
    // live in main until exec returns.
    return app.exec();
}
