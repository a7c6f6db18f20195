#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QSocketNotifier;
class SimulatedBridge;

// Serves a simulated bridge on a pseudo-terminal, so that programs that talk
// to a serial port (the editor over an explicit port, stm32flash) reach the
// simulated pedal. Bytes the program writes go into the bridge as host
// writes; a 1 ms timer passes the bridge's receive queue back. A
// pseudo-terminal keeps no parity flag, so the bridge is put in its
// parity-transparent mode: the line always matches what the pedal expects.
class PtyServer : public QObject
{
    Q_OBJECT
public:
    explicit PtyServer(SimulatedBridge &bridge, QObject *parent = nullptr);
    ~PtyServer() override;

    // Creates the terminal pair; false and the reason when that fails.
    bool open(QString *error);
    // The path programs open, e.g. "/dev/pts/3".
    QByteArray slavePath() const { return m_slavePath; }
    // Takes in what the program has written and not yet been read, so that
    // the pedal's state reflects it.
    void takeWrites() { readFromProgram(); }

private:
    void readFromProgram();
    void pump();

    SimulatedBridge &m_bridge;
    int m_master = -1;
    // Held open so that the terminal keeps its raw settings and reading the
    // master does not fail while no program has the terminal open.
    int m_slave = -1;
    QByteArray m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_timer;
    QByteArray m_pending;
};
