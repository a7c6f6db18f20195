/*
 * Runs the strellx program as a child process and collects its exit code, stdout and stderr. It
 * also supplies a test pedal in one of two forms: a JSON state file that strellx's own simulator
 * reads, or a strellx-pedal-sim child process that prints its pseudo-terminal path on its first
 * output line. TestPedal writes the initial state into a temporary folder and hands strellx the
 * matching device arguments. Around each run it compares the pedal's hex-encoded host-write record
 * before and after, keeping only that run's bytes.
 */
#include "CliHarness.h"

#include "sim/SimulatedBackend.h"
#include "sim/VirtualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

namespace {

// Succeeds only when the file opens and at least one byte is written.
bool writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// A file that cannot be opened and text that is not a JSON object both give an empty object, so
// callers cannot tell either from an empty state.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// Looks one folder above the running test's own folder, so a test in build/tests finds
// build/strellx. An empty result makes a later QProcess::start fail, which runStrellx reports
// through waitForStarted.
QString builtProgram(const QString &name)
{
    const QString path
        = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + name).absoluteFilePath();
    return QFileInfo::exists(path) ? path : QString();
}

QStringList CliRun::outLines() const
{
    // Empty lines are dropped, so blank output lines and a trailing newline add no entries.
    return QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList CliRun::errLines() const
{
    return QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray CliRun::describe() const
{
    // Stdout is appended unchanged, so when it lacks a final newline the stderr marker follows on
    // the same line.
    return "exit " + QByteArray::number(exitCode) + "\n--- stdout\n" + out + "--- stderr\n" + err;
}

// exitCode stays -1 when the program fails to start, runs past 60 s, or crashes. On a failed
// start, err holds QProcess's error text instead of the program's stderr.
CliRun runStrellx(const QStringList &arguments, const QString &workingFolder)
{
    CliRun result;
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(builtProgram(QStringLiteral("strellx")), arguments);
    if (!process.waitForStarted(10000)) {
        result.err = process.errorString().toLocal8Bit();
        return result;
    }
    // A timed-out process is killed and waited on once more, so its pipes can still be drained
    // into the result. For a process that already finished, the second wait returns at once.
    const bool finished = process.waitForFinished(60000);
    if (!finished)
        process.kill();
    process.waitForFinished(5000);
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// Builds a throwaway backend on its own virtual clock and lets setup change the pedal. The
// hostWrites record is removed, so a state made here starts with no recorded writes.
QJsonObject pedalState(const std::function<void(SimulatedPedal &)> &setup)
{
    VirtualClock clock;
    SimulatedBackend backend(clock);
    setup(backend.pedal());
    QJsonObject state = backend.state();
    state.remove(QStringLiteral("hostWrites"));
    return state;
}

// Each failure sets m_error and returns early, which makes isReady() false. In the in-process case
// no child is started and m_sim stays null.
TestPedal::TestPedal(Kind kind, const QJsonObject &initial)
    : m_kind(kind)
{
    m_stateFile = m_dir.filePath(QStringLiteral("pedal.json"));
    if (!writeJson(m_stateFile, initial)) {
        m_error = QStringLiteral("cannot write ") + m_stateFile;
        return;
    }
    if (kind == Kind::InProcess)
        return;
    const QString simulator = builtProgram(QStringLiteral("strellx-pedal-sim"));
    if (simulator.isEmpty()) {
        m_error = QStringLiteral("strellx-pedal-sim has not been built");
        return;
    }
    m_sim = std::make_unique<QProcess>();
    m_sim->setProcessChannelMode(QProcess::SeparateChannels);
    m_sim->start(simulator,
        { QStringLiteral("--fast"), QStringLiteral("--latency"), QStringLiteral("0"), QStringLiteral("--state"),
            m_stateFile });
    QByteArray firstLine;
    // Collects output until a newline arrives or 5 s pass without new output. The first line must
    // be a device path such as /dev/pts/3; anything else, including nothing, is reported together
    // with whatever stderr holds.
    while (!firstLine.contains('\n') && m_sim->waitForReadyRead(5000))
        firstLine += m_sim->readAllStandardOutput();
    m_port = QString::fromLocal8Bit(firstLine.left(firstLine.indexOf('\n')).trimmed());
    if (!m_port.startsWith(QLatin1String("/dev/")))
        m_error = QStringLiteral("strellx-pedal-sim did not start: ") + QString::fromLocal8Bit(firstLine)
            + QString::fromLocal8Bit(m_sim->readAllStandardError());
}

// Kills the simulator and waits up to 5 s for it, so the child does not outlive the test.
TestPedal::~TestPedal()
{
    if (m_sim) {
        m_sim->kill();
        m_sim->waitForFinished(5000);
    }
}

// run() appends these after the test's own arguments.
QStringList TestPedal::deviceArguments() const
{
    if (m_kind == Kind::InProcess)
        return { QStringLiteral("--simulate"), QStringLiteral("--sim-state"), m_stateFile };
    return { QStringLiteral("--port"), m_port };
}

QByteArray TestPedal::hostWrites(const QJsonObject &state)
{
    return QByteArray::fromHex(state.value(QStringLiteral("hostWrites")).toString().toLatin1());
}

CliRun TestPedal::run(const QStringList &arguments)
{
    // The in-process pedal records the writes of its own run; the one on the
    // terminal those of its whole life.
    const QByteArray before = m_kind == Kind::PseudoTerminal ? hostWrites(state()) : QByteArray();
    // strellx runs inside the temporary folder, so relative paths it writes land there.
    const CliRun result = runStrellx(arguments + deviceArguments(), m_dir.path());
    const QByteArray after = hostWrites(state());
    // Example: before "aabb" and after "aabbcc" keep "cc". When after does not start with before,
    // all of after is kept; in the in-process case before is empty, so after is kept whole.
    m_lastRunWrites = after.startsWith(before) ? after.mid(before.size()) : after;
    return result;
}

// For the simulator, sends the state command and gathers output until a newline or 10 s, waiting
// at most 1 s per read. A missing or partial reply parses to an empty object.
QJsonObject TestPedal::state()
{
    if (m_kind == Kind::InProcess)
        return readJson(m_stateFile);
    m_sim->write("state\n");
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    while (!line.contains('\n') && timer.elapsed() < 10000) {
        if (m_sim->bytesAvailable() == 0 && !m_sim->waitForReadyRead(1000))
            continue;
        line += m_sim->readAllStandardOutput();
    }
    return QJsonDocument::fromJson(line).object();
}

// Polls every 20 ms of real time for up to 2 s. The last state is returned even when done never
// held, so the caller must check it again.
QJsonObject TestPedal::stateWhen(const std::function<bool(const QJsonObject &)> &done)
{
    QElapsedTimer timer;
    timer.start();
    QJsonObject now = state();
    while (!done(now) && timer.elapsed() < 2000) {
        QThread::msleep(20);
        now = state();
    }
    return now;
}
