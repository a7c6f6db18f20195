#pragma once

#include <QString>
#include <QVersionNumber>

#include <optional>

// The editor's version and the comparison with the version the web site
// announces.
class AppVersion
{
public:
    // "1.6", "1.5.9", "1.6.1": digits and dots only, surrounding white space
    // (line ends included) ignored. Anything else is not a version.
    static std::optional<QVersionNumber> parse(const QString &text);

    // True when `site` is a later version than `current`, compared number by
    // number (1.5.9 < 1.6 < 1.6.1 < 1.7; 1.6 equals 1.6.0). False when either
    // text is not a version.
    static bool isNewer(const QString &site, const QString &current);

    // major.minor of this build, e.g. "1.6".
    static QString currentVersionText();
};
