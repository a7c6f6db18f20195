// The settings request round trip for an effect with 16 parameters (Dual
// Osc Synth, descriptor "9521") against the simulated pedal on the real
// clock, with the bridge at its default 16 ms latency, compared with the
// wire time of its bytes: the request (02 N) and the reply, 4N + 41 numbers
// sent as 0A, decimal digits, 0D, at 10 bits a byte.

#include "BenchSupport.h"

#include "core/Clock.h"
#include "sim/SimulatedBackend.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// The effect the simulated pedal stores before linking, so the linked editor works on an effect
// with the parameter count read below.
constexpr int DualOscSynth = 0x11;
// An odd count, so the nine times have a single middle value.
constexpr int Runs = 9;

} // namespace

int main(int argc, char *argv[])
{
    Bench::prepareEnvironment();
    QApplication app(argc, argv);
    std::printf("Settings request round trip, 16 parameters (Dual Osc Synth, \"9521\")\n");

    RealClock clock;
    auto sim = std::make_shared<SimulatedBackend>(clock);
    sim->pedal().setStoredEffect(DualOscSynth);
    BenchEditor editor(clock, { sim }, true);
    editor.start();
    if (!editor.link()) {
        std::printf("  FAILED: the simulated pedal did not link\n");
        return 1;
    }
    EditorCore &core = editor.core();
    // Read only after linking, from the effect the pedal reported; with 16 parameters the expected
    // reply is 4 × 16 + 41 = 105 numbers.
    const int n = core.parameters().numParameters();
    SimulatedBridge &bridge = sim->bridge();
    // Lets the link's own remaining work pass before the first request is timed.
    Bench::runFor(50);

    QList<double> times;
    qint64 out = 0;
    qint64 in = 0;
    int failures = 0;
    for (int i = 0; i < Runs; ++i) {
        // Counts taken before each request, so the run's bytes and any new dialog are told apart
        // from earlier ones.
        const qint64 out0 = bridge.hostWrites().size();
        const qint64 in0 = bridge.hostReceived().size();
        const qsizetype shown = editor.dialogs.shown.size();
        const QList<quint8> before = core.settings().receivedBytes();
        QElapsedTimer timer;
        timer.start();
        auto request = core.settings().requestSettings();
        // Gives up after 5000 ms; the time is recorded whether or not the request ended.
        const bool ended = editor.finish(request, 5000);
        times.append(double(timer.nsecsElapsed()) / 1e9);
        // A run fails if it timed out, if it raised a dialog, or if the reply held the wrong count
        // of numbers; the message shows the first new dialog's text, or "wrong reply" when none
        // appeared.
        if (!ended || editor.dialogs.shown.size() != shown || core.settings().receivedBytes().size() != 4 * n + 41) {
            ++failures;
            std::printf("  run %d: %s\n", i + 1,
                ended ? qPrintable(editor.dialogs.shown.value(shown, QStringLiteral("wrong reply"))) : "did not end");
        }
        // Overwritten each run, so these hold the last run's bytes: the wire time below is for one
        // round trip.
        out = bridge.hostWrites().size() - out0;
        in = bridge.hostReceived().size() - in0;
        Bench::runFor(50);
    }

    const int numbers = 4 * n + 41;
    const qint64 replyBytes = sim->pedal().settingsReply(n).size();
    // 10 bits a byte: start, 8 data, stop.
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
    // A fixed figure printed as text, not measured here.
    Bench::row(QStringLiteral("of which the fixed pause after the request"), QStringLiteral("200.0 ms"));
    Bench::row(QStringLiteral("round trip beyond the fixed pause"), Bench::millis(roundTrip - 0.200));
    Bench::row(QStringLiteral("failed requests"), QString::number(failures));
    return failures == 0 ? 0 : 1;
}
