/*
 * Turns a refused serial port into advice the user can act on. permissionDenied() names the group
 * fix, inUse() names the holder when a lock is known, and findLock() looks for a UUCP-style lock
 * file for the port in the usual lock folders and reads the holder's process id and, when it can,
 * its name.
 */
#include "PortProblem.h"

#include "files/BoundedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace PortProblem {

QString permissionDenied(const QString &port)
{
    return QStringLiteral(
        "The pedal's port %1 is there, but you have no permission to open it. Either install the "
        "editor's package, whose udev rule gives the user at the seat access to the pedal (then unplug "
        "the pedal and plug it in again), or add yourself to the group \"dialout\" "
        "(sudo usermod -aG dialout $USER) and log out and in again.")
        .arg(port);
}

QString inUse(const QString &port, const Lock *lock)
{
    // With no lock, holder stays empty and %2 adds nothing. Otherwise it reads like " (lock file
    // /run/lock/LCK..ttyUSB0, process 1234)".
    QString holder;
    if (lock) {
        holder = QCoreApplication::translate("PortProblem", " (lock file %1").arg(lock->path);
        if (lock->pid > 0) {
            holder += QCoreApplication::translate("PortProblem", ", process %1").arg(lock->pid);
            if (!lock->program.isEmpty())
                holder += QStringLiteral(" \"%1\"").arg(lock->program);
        }
        holder += QLatin1Char(')');
    }
    return QCoreApplication::translate("PortProblem",
        "The pedal's port %1 is in use by another program%2. Close that program (or the other "
        "Strell X Editor), then link again with Connection > Scan and Link.")
        .arg(port, holder);
}

bool findLock(const QString &port, Lock &lock, const QStringList &lockFolders)
{
    // The UUCP convention: LCK.. and the device's name below /dev, with any
    // further slash as an underscore (/dev/pts/3 -> LCK..pts_3).
    QString name = port;
    // For example, /dev/ttyUSB0 becomes ttyUSB0 and gives LCK..ttyUSB0.
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // The folders are tried in order, and the first readable lock file wins.
    const QStringList folders = lockFolders.isEmpty()
        ? QStringList { QStringLiteral("/run/lock"), QStringLiteral("/var/lock") }
        : lockFolders;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QStringLiteral("LCK..") + name);
        // A lock file holds a line or two; anything else is not one.
        const BoundedFile::Contents content = BoundedFile::read(path, 4096);
        // A missing file, or one over 4096 bytes, sends the search on to the next folder.
        if (!content.ok())
            continue;
        // Reset so that values from a caller's earlier Lock do not carry over.
        lock = Lock { path, 0, QString() };
        const QList<QByteArray> lines = content.bytes.split('\n');
        bool ok = false;
        // A first line that is not a positive number still counts as a lock, with pid 0 and no
        // program.
        const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
        if (ok && pid > 0) {
            lock.pid = pid;
            // Qt's lock files name the program on their second line; others
            // are named by the process itself.
            QString program = QString::fromUtf8(lines.value(1).trimmed());
            if (program.isEmpty()) {
                // The kernel's comm file gives the process's short name when the lock file does
                // not name it.
                const BoundedFile::Contents comm = BoundedFile::read(QStringLiteral("/proc/%1/comm").arg(pid), 256);
                if (comm.ok())
                    program = QString::fromUtf8(comm.bytes.trimmed());
            }
            lock.program = program;
        }
        return true;
    }
    return false;
}

} // namespace PortProblem
