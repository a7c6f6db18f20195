// The settings request round trip for an effect with 16 parameters (Dual
// Osc Synth, descriptor "9521") against the simulated pedal on the real
// clock, with the bridge at its default 16 ms latency, compared with the
// wire time of its bytes: the request (02 N) and the reply, 4N + 41 numbers
// sent as 0A, decimal digits, 0D, at 10 bits a byte.

#include "BenchSupport.h"

#include "editor/ui/TformFXParameters.h"
#include "link/Clock.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/TformMain.h"
#include "sim/SimulatedBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int DualOscSynth = 0x11;
constexpr int Runs = 9;

// Lets the event loop run for a while, as the editor does between clicks.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    std::printf("Settings request round trip, 16 parameters (Dual Osc Synth, \"9521\")\n");

    RealClock clock;
    SimulatedEditor editor(clock, DualOscSynth);
    if (!editor.link()) {
        std::printf("  FAILED: the simulated pedal did not link\n");
        return 1;
    }
    TformMain &main = *editor.app->main;
    // The one-shot version check is no part of a request.
    main.TimerCheckWebVersion->stop();
    const int n = editor.app->fxParameters->numParameters;
    SimulatedBridge &bridge = editor.sim->bridge();
    settle(50);

    QList<double> times;
    qint64 out = 0;
    qint64 in = 0;
    int failures = 0;
    for (int i = 0; i < Runs; ++i) {
        const qint64 out0 = bridge.hostWrites().size();
        const qint64 in0 = bridge.hostReceived().size();
        const int shown = int(editor.dialogs.shown.size());
        QElapsedTimer timer;
        timer.start();
        main.btnRequestClick();
        times.append(double(timer.nsecsElapsed()) / 1e9);
        if (editor.dialogs.shown.size() != shown) {
            ++failures;
            std::printf("  run %d: %s\n", i + 1, qPrintable(editor.dialogs.shown.constLast()));
        }
        out = bridge.hostWrites().size() - out0;
        in = bridge.hostReceived().size() - in0;
        settle(50);
    }

    const int numbers = 4 * n + 41;
    const qint64 replyBytes = editor.sim->pedal().settingsReply(n).size();
    const double wire = Bench::wireSeconds(out + in, 10);
    const double roundTrip = Bench::median(times);
    Bench::heading(QStringLiteral("Real clock, simulated pedal, bridge latency 16 ms, %1 runs").arg(Runs));
    Bench::row(QStringLiteral("parameters / numbers in the reply"), QStringLiteral("%1 / %2").arg(n).arg(numbers));
    Bench::row(QStringLiteral("bytes out (request) / in (reply)"),
        QStringLiteral("%1 / %2 (pedal's reply: %3)").arg(out).arg(in).arg(replyBytes));
    Bench::row(QStringLiteral("wire time of those bytes"), Bench::millis(wire));
    Bench::row(QStringLiteral("round trip, median (min .. max)"),
        QStringLiteral("%1 (%2 .. %3)")
            .arg(Bench::millis(roundTrip), Bench::millis(*std::min_element(times.begin(), times.end())),
                Bench::millis(*std::max_element(times.begin(), times.end()))));
    Bench::row(QStringLiteral("ratio to wire time"), Bench::ratio(roundTrip / wire));
    Bench::row(QStringLiteral("of which the fixed pause after the request"), QStringLiteral("200.0 ms"));
    Bench::row(QStringLiteral("round trip beyond the fixed pause"), Bench::millis(roundTrip - 0.200));
    Bench::row(QStringLiteral("failed requests"), QString::number(failures));
    return failures == 0 ? 0 : 1;
}
