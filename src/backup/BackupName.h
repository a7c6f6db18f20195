#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The name of a backup file in Backups/: when it was made, the effect it
// holds and the operation that followed it, e.g.
//   "2025-03-14 18-04-09 - Analog Delay - Upload Effect.txt"
// and " (2)" before ".txt" for a second backup within the same second. The
// time comes first, so the names sort by age; the operation is the text after
// the last " - ", so an effect's name may hold anything a file name can.
namespace BackupName {

struct Parts
{
    QDateTime when;
    QString effect;
    QString operation;
    int sequence = 1;
};

QString compose(const QDateTime &when, const QString &effect, const QString &operation, int sequence = 1);

// nullopt for a name that is not a backup's.
std::optional<Parts> parse(const QString &fileName);

// A text made fit for a file name on every desktop: the characters Windows
// refuses and control characters become "_".
QString fileSafe(const QString &text);

} // namespace BackupName
