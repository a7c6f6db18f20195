/*
 * Builds and takes apart backup file names. compose joins the time to the second, the file-safe
 * effect and the operation with " - ", adds a sequence above 1, and ends with ".txt". parse
 * reverses this, reading the sequence from the end and the time from the start.
 */
#include "BackupName.h"

#include <QRegularExpression>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH-mm-ss");
const QString Separator = QStringLiteral(" - ");
const QString Suffix = QStringLiteral(".txt");

} // namespace

QString BackupName::fileSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const bool refused = c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c);
        out += refused ? QLatin1Char('_') : c;
    }
    // Refused characters are replaced one for one before the ends are trimmed: "a/b " becomes
    // "a_b".
    return out.trimmed();
}

QString BackupName::compose(const QDateTime &when, const QString &effect, const QString &operation, int sequence)
{
    QString name = when.toString(TimeFormat) + Separator + fileSafe(effect) + Separator + fileSafe(operation);
    if (sequence > 1)
        name += QStringLiteral(" (%1)").arg(sequence);
    return name + Suffix;
}

std::optional<BackupName::Parts> BackupName::parse(const QString &fileName)
{
    if (!fileName.endsWith(Suffix))
        return std::nullopt;
    QString rest = fileName.chopped(Suffix.size());
    Parts parts;
    static const QRegularExpression sequence(QStringLiteral(" \\((\\d{1,6})\\)$"));
    const QRegularExpressionMatch m = sequence.match(rest);
    if (m.hasMatch()) {
        parts.sequence = m.captured(1).toInt();
        rest.chop(m.capturedLength(0));
    }
    const int timeLength = int(TimeFormat.size());
    // The rest must hold the 19-character time, the separator right after it, and room for a
    // second separator with at least one character on each side.
    if (rest.size() < timeLength + 2 * Separator.size() + 2 || rest.mid(timeLength, Separator.size()) != Separator)
        return std::nullopt;
    parts.when = QDateTime::fromString(rest.left(timeLength), TimeFormat);
    if (!parts.when.isValid())
        return std::nullopt;
    const QString effectAndOperation = rest.mid(timeLength + Separator.size());
    const qsizetype last = effectAndOperation.lastIndexOf(Separator);
    // A separator at the very start or end of the text after the time would leave the effect or
    // the operation empty, so such a name is rejected.
    if (last <= 0 || last + Separator.size() >= effectAndOperation.size())
        return std::nullopt;
    parts.effect = effectAndOperation.left(last);
    parts.operation = effectAndOperation.mid(last + Separator.size());
    return parts;
}
