// Start-up time until the main window is shown and first painted, the
// editor side by side with a minimal Qt Widgets window: both run as fresh
// processes, several times, alternating, and the medians are compared. The
// time is taken by this program from starting the process to the child's
// "painted" line (exec, loading and Qt's own start included); the child's
// own figures (since its main() began) are shown beside it.
//
// Runs on the X display when there is one (e.g. under xvfb-run), and always
// on the offscreen platform.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Runs = 7;

struct Launch
{
    bool ok = false;
    double toPaint = 0; // from process start, seen by this program
    double shownInside = 0; // since the child's main()
    double paintedInside = 0;
};

Launch launch(const QString &program, const QProcessEnvironment &env)
{
    Launch result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray out;
    while (!out.contains("painted") && process.waitForReadyRead(30000))
        out += process.readAllStandardOutput();
    result.toPaint = double(timer.nsecsElapsed()) / 1e9;
    process.waitForFinished(10000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    out += process.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        if (parts.at(0) == "shown")
            result.shownInside = parts.at(1).toDouble() / 1000;
        else if (parts.at(0) == "painted") {
            result.paintedInside = parts.at(1).toDouble() / 1000;
            result.ok = true;
        }
    }
    return result;
}

struct Series
{
    QList<double> toPaint, shown, painted;
    int failures = 0;
    void add(const Launch &l)
    {
        if (!l.ok) {
            ++failures;
            return;
        }
        toPaint << l.toPaint;
        shown << l.shownInside;
        painted << l.paintedInside;
    }
};

void compare(const QString &platform, const QString &editor, const QString &minimal, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // The editor makes its settings folder at start: keep it out of the
    // real home.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    // One run each first, so that both start with warm caches.
    launch(editor, env);
    launch(minimal, env);
    Series e, m;
    for (int i = 0; i < Runs; ++i) {
        e.add(launch(editor, env));
        m.add(launch(minimal, env));
    }
    Bench::heading(QStringLiteral("Platform %1, %2 runs each, medians").arg(platform).arg(Runs));
    const auto line = [](const QString &label, const Series &s) {
        Bench::row(label,
            QStringLiteral("%1 to first paint (inside: shown %2, painted %3)%4")
                .arg(Bench::millis(Bench::median(s.toPaint)), Bench::millis(Bench::median(s.shown)),
                    Bench::millis(Bench::median(s.painted)),
                    s.failures ? QStringLiteral(", %1 failed").arg(s.failures) : QString()));
    };
    line(QStringLiteral("editor"), e);
    line(QStringLiteral("minimal Qt Widgets window"), m);
    if (!e.toPaint.isEmpty() && !m.toPaint.isEmpty()) {
        Bench::row(
            QStringLiteral("editor minus minimal"), Bench::millis(Bench::median(e.toPaint) - Bench::median(m.toPaint)));
        Bench::row(QStringLiteral("ratio editor / minimal"),
            Bench::ratio(Bench::median(e.toPaint) / Bench::median(m.toPaint)));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("Start-up until the main window is first painted\n");
    const QString dir = QCoreApplication::applicationDirPath();
    const QString editor = dir + QStringLiteral("/bench_startup_editor");
    const QString minimal = dir + QStringLiteral("/bench_startup_minimal");
    if (!QFileInfo::exists(editor) || !QFileInfo::exists(minimal)) {
        std::printf("  bench_startup_editor / bench_startup_minimal not built\n");
        return 1;
    }
    QTemporaryDir home;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        compare(QStringLiteral("xcb"), editor, minimal, home.path());
    compare(QStringLiteral("offscreen"), editor, minimal, home.path());
    return 0;
}
