/*
 * Serves a SimulatedBridge from the master side of a pseudo-terminal. open() creates and unlocks
 * the pair, makes the master non-blocking and sets the slave raw, then starts the notifier and the
 * timer. The notifier passes program writes into the bridge. pump() moves the bridge's receive
 * queue into m_pending and writes it out through the master.
 */
#include "PtyServer.h"

#include "SimulatedBridge.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyServer::PtyServer(SimulatedBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
{
    // PreciseTimer keeps the 1 ms tick close to its interval instead of letting Qt coarsen it.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &PtyServer::pump);
}

PtyServer::~PtyServer()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyServer::open(QString *error)
{
    // The lambda reads errno when it is called, so it has to run right after the call that failed.
    const auto fail = [error](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0)
        return fail("grantpt");
    if (::unlockpt(m_master) != 0)
        return fail("unlockpt");
    const char *name = ::ptsname(m_master);
    if (!name)
        return fail("ptsname");
    m_slavePath = QByteArray(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0)
        return fail("open");
    // Raw: no echo, no line editing, no character translation.
    termios tio {};
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }

    m_bridge.setParityTransparent(true);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyServer::readFromProgram);
    m_timer.start();
    return true;
}

void PtyServer::readFromProgram()
{
    char buffer[4096];
    for (;;) {
        // The master is non-blocking, so this drains everything written so far and stops once read
        // returns nothing.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        quint32 written = 0;
        m_bridge.write(buffer, quint32(n), written);
    }
    // Pumps at once, so whatever the bridge has queued goes out now instead of on the next tick.
    pump();
}

void PtyServer::pump()
{
    quint32 queued = 0;
    if (m_bridge.queueStatus(queued) == FT_OK && queued > 0) {
        QByteArray bytes(int(queued), '\0');
        quint32 got = 0;
        m_bridge.read(bytes.data(), queued, got);
        m_pending += bytes.left(int(got));
    }
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n <= 0)
            break; // the terminal's buffer is full: try again next tick
        // A partial write removes only the bytes the terminal took. The rest stays at the front of
        // m_pending for the next try.
        m_pending.remove(0, int(n));
    }
}
