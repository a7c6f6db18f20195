#pragma once

#include "support/EditorFixture.h"
#include "support/TestSupport.h"

#include "catalogue/Catalogue.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "shell/AppContext.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Small helpers shared by the benchmark programs: figures, process figures,
// wire arithmetic, and the editor's services without its windows.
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
// Seconds the line needs for `bytes` bytes of `bitsPerByte` bits each
// (start, 8 data, [parity,] stop).
double wireSeconds(qint64 bytes, int bitsPerByte, int baud = LineBaud);

void heading(const QString &title);
void row(const QString &label, const QString &value);
QString seconds(double s);
QString millis(double s);
QString ratio(double r);

} // namespace Bench

// The services of the editor without windows, as the firmware flashing runs
// them: one clock, a log, the transport, the send path and the run state.
struct HeadlessServices
{
    explicit HeadlessServices(Clock &clock);

    Clock &clock;
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    TestPlatform platform;
    DiagnosticLog log;
    D2XXUnit transport;
    RunState state;
    Communication comm;
    Catalogue catalogue;
    AppContext ctx;

    // Lists the backends' devices and opens the first one; false when there
    // is none or it does not open.
    bool openFirstDevice();
    // Bootloader line settings (even parity, errors not shown) and the 7F
    // synchronisation; true when the bootloader acknowledged.
    bool synchroniseBootloader();
};

class EditorApp;
class SimulatedBackend;

// The whole editor (its seven windows) on a given clock with the simulated
// pedal as its only bridge, the pedal holding `effectNumber`.
struct SimulatedEditor
{
    SimulatedEditor(Clock &clock, int effectNumber);
    ~SimulatedEditor();

    // Scan and Link, as the menu does it; true when the pedal is linked.
    bool link();

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    TestPlatform platform;
    std::shared_ptr<SimulatedBackend> sim;
    std::unique_ptr<EditorApp> app;
};
