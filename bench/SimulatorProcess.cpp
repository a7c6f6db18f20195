/*
 * Runs the pedal simulator as a child process and learns from its first line of output which
 * terminal it serves. start() looks for the executable first in the program's parent folder, then
 * in its own. It allows 5 s to start and 5 s for each wait for output. The destructor kills and
 * reaps the process.
 */
#include "SimulatorProcess.h"

#include <QCoreApplication>
#include <QFileInfo>

SimulatorProcess::~SimulatorProcess()
{
    kill();
    reap();
}

QString SimulatorProcess::program()
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate :
        { dir + QStringLiteral("/../strellx-pedal-sim"), dir + QStringLiteral("/strellx-pedal-sim") })
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    return {};
}

bool SimulatorProcess::start(const QStringList &arguments)
{
    const QString simulator = program();
    if (simulator.isEmpty())
        return false;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(simulator, arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    QByteArray out;
    // Output is gathered until a newline arrives or 5 s pass without any; only the first line is
    // taken, and only a /dev/ path counts as success.
    while (!out.contains('\n') && m_process.waitForReadyRead(5000))
        out += m_process.readAllStandardOutput();
    m_path = QString::fromLocal8Bit(out.left(out.indexOf('\n')).trimmed());
    return m_path.startsWith(QStringLiteral("/dev/"));
}

void SimulatorProcess::kill()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

void SimulatorProcess::reap()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForFinished(5000);
}
