#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class SimulatedPedal;

// The command line as a user runs it: strellx as a process, against the
// simulated pedal inside it (--simulate, its state kept in a file) or
// against strellx-pedal-sim on a pseudo-terminal (--port).

// The programs beside the test's own folder; empty when not built.
QString builtProgram(const QString &name);

struct CliRun
{
    int exitCode = -1; // -1: did not end normally
    QByteArray out;
    QByteArray err;

    QStringList outLines() const;
    QStringList errLines() const;
    // What went wrong, for a failing check.
    QByteArray describe() const;
};

// Runs strellx with `arguments` and waits for it (60 s at most).
CliRun runStrellx(const QStringList &arguments, const QString &workingFolder = QString());

// A pedal's whole state as the simulator saves it, made by `setup` on a
// simulated pedal fresh from the shop (no effect, firmware 4).
QJsonObject pedalState(const std::function<void(SimulatedPedal &)> &setup);

// The simulated pedal a test runs strellx against.
class TestPedal
{
public:
    enum class Kind { InProcess, PseudoTerminal };

    // Starts from `initial` (pedalState()); for a pseudo-terminal also starts
    // strellx-pedal-sim with it (--fast, latency 0). isReady() says whether
    // that worked.
    TestPedal(Kind kind, const QJsonObject &initial);
    ~TestPedal();

    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    Kind kind() const { return m_kind; }

    // The arguments that make strellx use this pedal.
    QStringList deviceArguments() const;
    // Runs strellx on this pedal.
    CliRun run(const QStringList &arguments);

    // The pedal's state now (SimulatedBackend::state()).
    QJsonObject state();
    // Asks again until `done` holds for the state, for a pedal that acts a
    // moment after the command ended (a restart after Go); 2 s at most.
    QJsonObject stateWhen(const std::function<bool(const QJsonObject &)> &done);
    // The bytes the host wrote during the last run().
    QByteArray lastRunWrites() const { return m_lastRunWrites; }

    QString folder() const { return m_dir.path(); }

private:
    static QByteArray hostWrites(const QJsonObject &state);

    Kind m_kind;
    QTemporaryDir m_dir;
    QString m_stateFile;
    std::unique_ptr<QProcess> m_sim;
    QString m_port;
    QString m_error;
    QByteArray m_lastRunWrites;
};
