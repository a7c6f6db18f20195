/*
 * Turns text of dot-separated bare digits into a QVersionNumber, compares two such texts, and
 * builds this build's major.minor text from build-time macros. isNewer relies on parse as its
 * gate, so a text parse rejects can never rank as newer.
 */
#include "updates/AppVersion.h"

#include <QList>

std::optional<QVersionNumber> AppVersion::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    QList<int> segments;
    // An empty part, as in "1..6" or "1.6.", rejects the whole text.
    for (const QString &part : trimmed.split(QLatin1Char('.'))) {
        // toInt alone would accept signs and spaces; a version has bare digits.
        if (part.isEmpty() || part.size() > 9)
            return std::nullopt;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        // Nine digits at most keep toInt within int range: 999999999 is below 2^31.
        segments << part.toInt();
    }
    return QVersionNumber(std::move(segments));
}

bool AppVersion::isNewer(const QString &site, const QString &current)
{
    const auto siteVersion = parse(site);
    const auto currentVersion = parse(current);
    if (!siteVersion || !currentVersion)
        return false;
    // QVersionNumber ranks 1.6 below 1.6.0; trailing zeros mean nothing here.
    return QVersionNumber::compare(siteVersion->normalized(), currentVersion->normalized()) > 0;
}

QString AppVersion::currentVersionText()
{
    return QStringLiteral("%1.%2").arg(STRELLX_VERSION_MAJOR).arg(STRELLX_VERSION_MINOR);
}
