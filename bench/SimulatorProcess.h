#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// strellx-pedal-sim as a separate process serving the simulated pedal on a
// pseudo-terminal; ended when this object goes.
class SimulatorProcess
{
public:
    ~SimulatorProcess();

    // The simulator beside the benchmark programs (the build's top folder).
    static QString program();

    // Starts it with these options; true once it has printed its terminal.
    bool start(const QStringList &arguments);
    QString path() const { return m_path; }
    // Ends it at once, without waiting: its side of the terminal closes, as
    // a bridge does when its cable is pulled.
    void kill();
    // Waits until it has ended (after kill()), so that its CPU time counts
    // among the children's.
    void reap();

private:
    QProcess m_process;
    QString m_path;
};
