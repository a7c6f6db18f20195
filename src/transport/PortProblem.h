#pragma once

#include <QString>
#include <QStringList>

// Why a serial port that exists could not be opened, in words the user can
// act on: no permission (and the two ways to get it), or in use by another
// program (and which one, when its lock file says).
namespace PortProblem {

struct Lock
{
    QString path; // the lock file, e.g. /run/lock/LCK..ttyUSB0
    qint64 pid = 0; // the process holding it, 0 when unknown
    QString program; // its name, when known
};

QString permissionDenied(const QString &port);
QString inUse(const QString &port, const Lock *lock);

// The lock file other serial programs (and Qt) leave for `port` in
// /run/lock or /var/lock, if any; `lockFolders` replaces those for tests.
bool findLock(const QString &port, Lock &lock, const QStringList &lockFolders = {});

} // namespace PortProblem
