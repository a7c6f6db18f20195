// strellx: the pedal's operations from the command line, on the editor's
// core. No window and no widget library: the core's controllers do the work,
// a QCoreApplication runs their event loop until the command has finished.

#include "CliDialogs.h"
#include "CliPlatform.h"
#include "CommandLine.h"
#include "CommandRunner.h"
#include "Console.h"
#include "ExitCode.h"
#include "PedalChoice.h"
#include "SingleDeviceBackend.h"

#include "core/Clock.h"
#include "files/BoundedFile.h"
#include "shell/EditorCore.h"
#include "sim/FastForwardClock.h"
#include "sim/SimulatedBackend.h"
#include "transport/SerialPortBackend.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// A saved state of the simulated pedal is a few hundred KiB.
constexpr qint64 SimStateLimit = 4 * 1024 * 1024;
// Once the command is over, the simulated pedal is given this much of its
// own time to finish what it does (a restart after flashing) before its
// state is saved.
constexpr qint64 SimSettleUs = 1'000'000;

int listPorts(const CliRequest &request, Console &console)
{
    const QList<PedalChoice::Candidate> all = PedalChoice::candidates(request, true);
    for (const PedalChoice::Candidate &candidate : all)
        console.result(PedalChoice::line(candidate));
    if (all.isEmpty() || !PedalChoice::missingPorts(request).isEmpty()) {
        console.failure(PedalChoice::noneFound(request));
        return ExitCode::NoDevice;
    }
    return ExitCode::Ok;
}

bool loadSimState(const QString &path, SimulatedBackend &sim, QString *error)
{
    if (!QFileInfo::exists(path))
        return true; // the first run of a session starts from the shop's state
    const BoundedFile::Contents contents = BoundedFile::read(path, SimStateLimit);
    if (!contents.ok()) {
        *error = contents.error;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("%1 holds no simulated pedal's state: %2").arg(path, parseError.errorString());
        return false;
    }
    QString why;
    if (!sim.restoreState(document.object(), &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool saveSimState(const QString &path, SimulatedBackend &sim, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.write(QJsonDocument(sim.state()).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The command's coroutine, started once the event loop runs, which ends the
// loop with the command's exit code. `finish` runs as soon as the command is
// over, before the loop ends: nothing the core still has scheduled (the
// settings request after an upload) may reach the pedal afterwards.
class Run : public QObject
{
public:
    Run(CommandRunner &runner, std::function<void()> finish)
        : m_runner(runner)
        , m_finish(std::move(finish))
    {
    }
    void start()
    {
        QTimer::singleShot(0, this, [this] { m_task = runAndQuit(); });
    }

private:
    QCoro::Task<> runAndQuit()
    {
        const int code = co_await m_runner.run();
        m_finish();
        QCoreApplication::exit(code);
    }

    CommandRunner &m_runner;
    std::function<void()> m_finish;
    QCoro::Task<> m_task;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("strellx"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(STRELLX_VERSION_MAJOR).arg(STRELLX_VERSION_MINOR).arg(STRELLX_VERSION_PATCH));
    // The diagnostic log reaches the terminal through --verbose only.
    QLoggingCategory::setFilterRules(QStringLiteral("strellx.*.debug=false"));

    const CommandLine::Outcome parsed = CommandLine::parse(QCoreApplication::arguments());
    if (!parsed.request) {
        std::fputs(parsed.output.toLocal8Bit().constData(), stdout);
        std::fputs(parsed.error.toLocal8Bit().constData(), stderr);
        return parsed.exitCode;
    }
    const CliRequest &request = *parsed.request;
    Console console(request.quiet, request.verbose);

    if (request.command == CliRequest::Command::Catalogue)
        return CommandRunner::listCatalogue(console);
    if (request.command == CliRequest::Command::Ports)
        return listPorts(request, console);

    const QList<PedalChoice::Candidate> candidates = PedalChoice::candidates(request, false);
    if (candidates.isEmpty() || !PedalChoice::missingPorts(request).isEmpty()) {
        console.failure(PedalChoice::noneFound(request));
        return ExitCode::NoDevice;
    }
    if (candidates.size() > 1) {
        console.failure(QStringLiteral("%1 pedals: choose one with --serial").arg(candidates.size()));
        for (const PedalChoice::Candidate &candidate : candidates)
            console.failure(PedalChoice::line(candidate));
        return ExitCode::NoDevice;
    }
    const PedalChoice::Candidate &chosen = candidates.first();

    // The simulated pedal runs in simulated time, which costs no real time;
    // a real one in real time.
    std::unique_ptr<Clock> clock;
    FastForwardClock *simulatedTime = nullptr;
    std::shared_ptr<SimulatedBackend> sim;
    std::shared_ptr<UsbBackend> backend;
    if (chosen.kind == PedalChoice::Candidate::Kind::Simulator) {
        auto fastForward = std::make_unique<FastForwardClock>();
        simulatedTime = fastForward.get();
        clock = std::move(fastForward);
        sim = std::make_shared<SimulatedBackend>(*clock);
        // The editor's simulated pedal comes with an effect to edit.
        sim->pedal().setStoredEffect(5, 3);
        QString error;
        if (!request.simState.isEmpty() && !loadSimState(request.simState, *sim, &error)) {
            console.failure(error);
            return ExitCode::Usage;
        }
        backend = sim;
    } else {
        clock = std::make_unique<RealClock>();
        const auto source = std::make_shared<SerialPortBackend>(chosen.path);
        backend = std::make_shared<SingleDeviceBackend>(source, chosen.serialNumber);
    }

    CliDialogs dialogs(console, request.yes);
    CliPlatform platform;
    EditorCore::Options options;
    options.checkVersionAtStart = false;
    // Each command does exactly what it names: the core's settings folder is
    // a scratch folder here, so a backup would not outlive the command, and
    // nobody is there to answer a question about changes not stored.
    options.automaticBackups = false;
    options.askAboutUnstoredChanges = false;
    int exitCode = ExitCode::Refused;
    {
        EditorCore core(*clock, dialogs, platform, { backend }, options);
        CommandRunner runner(core, dialogs, console, request);
        runner.prepareCore();
        Run run(runner, [&core, simulatedTime] {
            if (simulatedTime)
                simulatedTime->stop();
            core.session().shutdown();
            core.transport().close();
        });
        run.start();
        exitCode = QCoreApplication::exec();
    }

    if (sim && !request.simState.isEmpty()) {
        simulatedTime->advanceUs(SimSettleUs);
        QString error;
        if (!saveSimState(request.simState, *sim, &error)) {
            console.failure(
                QStringLiteral("cannot save the simulated pedal's state in %1: %2").arg(request.simState, error));
            if (exitCode == ExitCode::Ok)
                exitCode = ExitCode::Usage;
        }
    }
    return exitCode;
}
