// strellx-pedal-sim: the simulated pedal on a pseudo-terminal. Prints the
// terminal's path as its first line; any serial program can then open it.

#include "PtyServer.h"
#include "SimulatedBackend.h"
#include "core/Clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

bool applyFault(const QString &fault, SimulatedBackend &backend, QString *error)
{
    const QStringList parts = fault.split(QLatin1Char(':'));
    const QString kind = parts.value(0);
    bool ok1 = true;
    bool ok2 = true;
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

} // namespace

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
    parser.addOptions({ firmware, effect, latency, fault, bootloader, fast });
    parser.process(app);

    RealClock clock;
    SimulatedBackend backend(clock);
    SimulatedPedal &pedal = backend.pedal();
    SimulatedBridge &bridge = backend.bridge();

    bool ok = false;
    const int firmwareVersion = parser.value(firmware).toInt(&ok);
    if (!ok || firmwareVersion < 0 || firmwareVersion > 255) {
        std::fprintf(stderr, "bad --firmware\n");
        return 2;
    }
    pedal.setFirmwareVersion(firmwareVersion);
    if (parser.isSet(effect)) {
        const QStringList parts = parser.value(effect).split(QLatin1Char(':'));
        bool okNumber = false;
        bool okVersion = true;
        const int number = parts.at(0).toInt(&okNumber, 0);
        const int version = parts.size() > 1 ? parts.at(1).toInt(&okVersion) : -1;
        if (!okNumber || !okVersion || parts.size() > 2 || number < 0 || number > 0xFFFF) {
            std::fprintf(stderr, "bad --effect\n");
            return 2;
        }
        pedal.setStoredEffect(number, version);
    }
    for (const QString &f : parser.values(fault)) {
        QString error;
        if (!applyFault(f, backend, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }
    const int latencyMs = parser.value(latency).toInt(&ok);
    if (!ok || latencyMs < 0 || latencyMs > 255) {
        std::fprintf(stderr, "bad --latency\n");
        return 2;
    }

    bridge.resetHostSide();
    bridge.setBaudRate(SimulatedBridge::PedalBaud);
    bridge.setDataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    bridge.setLatencyTimer(quint8(latencyMs));
    bridge.setWireTimingEnabled(!parser.isSet(fast));
    if (parser.isSet(bootloader))
        pedal.enterBootloaderNow();

    PtyServer server(bridge);
    QString error;
    if (!server.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", server.slavePath().constData());
    std::fflush(stdout);
    return app.exec();
}
