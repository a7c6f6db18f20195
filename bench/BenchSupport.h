#pragma once

#include "support/CoreFixture.h"
#include "support/TestSupport.h"

#include "shell/EditorCore.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

class EditorApp;
class SimulatedBackend;

// Small helpers shared by the benchmark programs: figures, process figures,
// wire arithmetic, the real event loop, and the editor without a test
// fixture's virtual clock.
namespace Bench {

constexpr int LineBaud = 115200;

// Headless by default (offscreen windows, web engine without sandbox or
// GPU, the log's categories quiet), as the tests run; call before the
// application object exists.
void prepareEnvironment();

double median(QList<double> values);
// Resident set size of this process in KiB (VmRSS).
qint64 rssKb();
// CPU time (user + system) this process has used so far, in seconds.
double cpuSeconds();
// The same for the children this process has waited for.
double childCpuSeconds();
// Seconds the line needs for `bytes` bytes of `bitsPerByte` bits each
// (start, 8 data, [parity,] stop).
double wireSeconds(qint64 bytes, int bitsPerByte, int baud = LineBaud);

void heading(const QString &title);
void row(const QString &label, const QString &value);
QString seconds(double s);
QString millis(double s);
QString ratio(double r);
QString percent(double p);
QString mebibytes(qint64 kib);

// Runs the real event loop until `done` holds; false when it still does not
// after `limitMs`. Nothing polls: the predicate is looked at whenever the
// loop has handled what there was and is about to wait.
bool runUntil(const std::function<bool()> &done, int limitMs);
// Runs the real event loop for `ms`.
void runFor(int ms);

} // namespace Bench

// How long the thread's event loop was unavailable: a 1 ms precise timer
// whose ticks should follow each other 1 ms apart; the longest gap between
// two ticks is the longest time anything held the thread (plus the tick).
class EventLoopMonitor : public QObject
{
public:
    EventLoopMonitor();

    void start();
    void stop();
    // Forgets the gaps seen so far; the next gap counts from now.
    void reset();
    double maxGapMs() const { return double(m_maxGapNs) / 1e6; }
    // Gaps longer than 16 ms (a frame at 60 Hz).
    int longGaps() const { return m_longGaps; }
    qint64 ticks() const { return m_ticks; }

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_elapsed;
    qint64 m_lastNs = 0;
    qint64 m_maxGapNs = 0;
    int m_longGaps = 0;
    qint64 m_ticks = 0;
};

// The dialogs answered from queues, as in the tests, with the moment of
// each information text kept.
class BenchDialogs : public RecordingDialogs
{
public:
    void information(const QString &text) override;
    std::function<void(const QString &)> onInformation;
};

// The whole editor on a given clock (the real one, as the program runs it,
// or a virtual one), with or without its windows, and the bridges given.
// Its settings folder and documents lie in a fresh temporary folder.
class BenchEditor
{
public:
    BenchEditor(Clock &clock, std::vector<std::shared_ptr<UsbBackend>> backends, bool windows,
        const EditorCore::Options &options = FixtureBase::testOptions());
    ~BenchEditor();

    EditorCore &core();
    EditorApp *app() const { return m_app.get(); }
    // The program start (with windows: the main window shown).
    void start();

    // Runs until `done` holds: the real event loop on the real clock, virtual
    // time on a virtual clock. False when it still does not after `limitMs`.
    bool runUntil(const std::function<bool()> &done, int limitMs);
    // Runs until the task has ended and no exchange runs or waits.
    template <typename T> bool finish(QCoro::Task<T> &task, int limitMs = 60000)
    {
        return runUntil([&] { return task.isReady() && !core().session().isBusy(); }, limitMs);
    }
    // Scan and Link, as the menu does it, on the real event loop; true when
    // a pedal is linked and listened to.
    bool link(int limitMs = 10000);

    QTemporaryDir dir;
    BenchDialogs dialogs;
    TestPlatform platform;

private:
    Clock &m_clock;
    std::unique_ptr<EditorCore> m_core;
    std::unique_ptr<EditorApp> m_app;
};
