/*
 * Resolves any-case names to upper-case paths under ":/res/" and reads them whole, with a reason
 * on failure. load checks exists before opening, so empty names and names with "/" report "not
 * found". The free functions turn bytes into lines and display names into the names callers load.
 */
#include "ResourceStore.h"

#include <QFile>
#include <QFileInfo>

QString ResourceStore::path(const QString &name)
{
    return QStringLiteral(":/res/") + name.toUpper();
}

std::optional<QByteArray> ResourceStore::load(const QString &name, QString *error)
{
    const QString upper = name.toUpper();
    if (!exists(upper)) {
        if (error)
            *error = QStringLiteral("Resource %1 not found").arg(upper);
        return std::nullopt;
    }
    QFile file(path(upper));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Resource %1 cannot be read: %2").arg(upper, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

bool ResourceStore::exists(const QString &name)
{
    // A name with a path separator, or "." and "..", would reach into the
    // resource tree rather than name one resource.
    const QString upper = name.toUpper();
    return !upper.isEmpty() && !upper.contains(QLatin1Char('/')) && QFileInfo(path(upper)).isFile();
}

QStringList splitResourceLines(const QByteArray &data)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // Without another LF, the line runs to the end of the data.
        const bool lastLine = end < 0;
        if (lastLine)
            end = data.size();
        qsizetype lineEnd = end;
        // A CR is stripped only when it stands before an LF, so a CR closing unterminated data
        // stays in the last line.
        if (!lastLine && lineEnd > start && data.at(lineEnd - 1) == '\r')
            --lineEnd;
        lines.append(QString::fromLatin1(data.constData() + start, lineEnd - start));
        // After a final LF, start equals data.size() and the loop ends: "a\r\nb\n" gives exactly
        // "a" and "b".
        start = end + 1;
    }
    return lines;
}

QString format_resource_name(const QString &instring)
{
    QString name = instring;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    name.replace(QLatin1Char('+'), QLatin1String("plus"));
    // Only capital X is replaced, after "+", so "Mod X+" becomes "Mod_multplus".
    name.replace(QLatin1Char('X'), QLatin1String("mult"), Qt::CaseSensitive);
    return name;
}
