/*
 * Supplies the benchmark programs with process figures, fixed-width report rows and waits on the
 * real event loop, plus two classes built on them. EventLoopMonitor turns the ticks of a 1 ms
 * timer into gap figures. start() and reset() set where the next gap counts from, and stop() takes
 * one last reading. BenchEditor builds either the whole EditorApp or a bare EditorCore in a fresh
 * temporary folder. Its runUntil uses virtual time on a VirtualClock and Bench::runUntil
 * otherwise, and finish() and link() wait through it.
 */
#include "BenchSupport.h"

#include "shell/ui/EditorApp.h"
#include "sim/VirtualClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace Bench {

void prepareEnvironment()
{
    // Each variable is set only when it is unset or empty, so a value the caller exported is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // Every console line also goes to a logging category; a terminal full of
    // them would be timed along with the editor.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nstrellx.*=false"));
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // An odd count gives the middle value and an even count the mean of the two middle ones, e.g.
    // {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5; the list is a copy, so the
    // caller's order is untouched.
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   123456 kB" loses its six-character label, then its leading
    // whitespace, and the first space-separated field is the number; -1 when no such line exists.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

namespace {

double usageSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

double cpuSeconds()
{
    return usageSeconds(RUSAGE_SELF);
}

double childCpuSeconds()
{
    return usageSeconds(RUSAGE_CHILDREN);
}

double wireSeconds(qint64 bytes, int bitsPerByte, int baud)
{
    // E.g. 16,385 bytes at 10 bits each on 115200 baud: 163,850 / 115,200 ≈ 1.42 s.
    return double(bytes) * bitsPerByte / baud;
}

void heading(const QString &title)
{
    std::printf("\n== %s\n", qPrintable(title));
    std::fflush(stdout);
}

void row(const QString &label, const QString &value)
{
    std::printf("  %-58s %s\n", qPrintable(label), qPrintable(value));
    std::fflush(stdout);
}

QString seconds(double s)
{
    return QStringLiteral("%1 s").arg(s, 0, 'f', 2);
}

QString millis(double s)
{
    return QStringLiteral("%1 ms").arg(s * 1000, 0, 'f', 1);
}

QString ratio(double r)
{
    return QStringLiteral("%1x").arg(r, 0, 'f', 2);
}

QString percent(double p)
{
    return QStringLiteral("%1 %").arg(p, 0, 'f', p < 1 ? 3 : 2);
}

QString mebibytes(qint64 kib)
{
    return QStringLiteral("%1 MiB").arg(double(kib) / 1024, 0, 'f', 1);
}

bool runUntil(const std::function<bool()> &done, int limitMs)
{
    if (done())
        return true;
    // The real event loop, looked at each time it has nothing left to do
    // and is about to wait: nothing polls, and nothing wakes it that would
    // not wake the program's own loop.
    QEventLoop loop;
    bool met = false;
    const QMetaObject::Connection check
        = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
              if (!met && done()) {
                  met = true;
                  loop.quit();
              }
          });
    // The limit ends the loop whether or not the condition held; the loop is the timer's context,
    // so the timer goes with it.
    QTimer::singleShot(limitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    // Disconnected right after exec, so the lambda, which refers to this frame's locals, is not
    // called again.
    QObject::disconnect(check);
    // A last look covers a condition that came true while the limit's timeout was being handled.
    return met || done();
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace Bench

EventLoopMonitor::EventLoopMonitor()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &EventLoopMonitor::tick);
    m_elapsed.start();
}

void EventLoopMonitor::start()
{
    // Reset first, so the first gap counts from this start, not from construction or the last
    // stop.
    reset();
    m_timer.start();
}

void EventLoopMonitor::stop()
{
    // One last reading, so a hold between the last timeout and stop() is counted too.
    tick();
    m_timer.stop();
}

void EventLoopMonitor::reset()
{
    m_lastNs = m_elapsed.nsecsElapsed();
    m_maxGapNs = 0;
    m_longGaps = 0;
    m_ticks = 0;
}

// E.g. timeouts at 10.0, 10.9 and 30.0 ms give gaps of 0.9 and 19.1 ms: a maximum of 19.1 ms and
// one long gap.
void EventLoopMonitor::tick()
{
    const qint64 now = m_elapsed.nsecsElapsed();
    const qint64 gap = now - m_lastNs;
    m_lastNs = now;
    ++m_ticks;
    m_maxGapNs = qMax(m_maxGapNs, gap);
    if (gap > 16'000'000)
        ++m_longGaps;
}

void BenchDialogs::information(const QString &text)
{
    RecordingDialogs::information(text);
    if (onInformation)
        onInformation(text);
}

// dir, dialogs and platform are declared before m_core and m_app, so they are built before the
// editor that is given them and destroyed after it.
BenchEditor::BenchEditor(
    Clock &clock, std::vector<std::shared_ptr<UsbBackend>> backends, bool windows, const EditorCore::Options &options)
    : m_clock(clock)
{
    platform.documents = QDir(dir.path()).filePath(QStringLiteral("Documents"));
    platform.temp = QDir(dir.path()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(platform.documents);
    QDir().mkpath(platform.temp);
    if (windows)
        m_app = std::make_unique<EditorApp>(clock, dialogs, platform, backends, options);
    else
        m_core = std::make_unique<EditorCore>(clock, dialogs, platform, backends, options);
}

BenchEditor::~BenchEditor()
{
    // Whatever still runs stops before the objects it uses go.
    core().session().shutdown();
}

EditorCore &BenchEditor::core()
{
    return m_app ? m_app->core() : *m_core;
}

void BenchEditor::start()
{
    if (m_app)
        m_app->start(true);
    else
        m_core->start();
}

bool BenchEditor::runUntil(const std::function<bool()> &done, int limitMs)
{
    // Milliseconds become microseconds, widened first so a long limit cannot overflow int, e.g.
    // 10,000 ms gives 10,000,000 µs.
    if (auto *virtualClock = qobject_cast<VirtualClock *>(&m_clock))
        return virtualClock->runUntil(done, qint64(limitMs) * 1000);
    return Bench::runUntil(done, limitMs);
}

bool BenchEditor::link(int limitMs)
{
    auto task = core().link().scanAndLink();
    // finish() waits until the task has ended and the session is idle; only then are the linked,
    // open and listening states checked, and all must hold.
    return finish(task, limitMs) && core().state().pedalLinked() && core().transport().isOpen()
        && core().session().isListening();
}
