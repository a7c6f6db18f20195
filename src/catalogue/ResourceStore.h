#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The embedded catalogue, descriptors, firmware images and looks. They are
// stored under upper-case names below ":/res/", and callers ask for them in any
// case ("gain", "Velvet_Boost_ctrls", "Firmware_4").
class ResourceStore
{
public:
    // The whole resource, or nullopt with the reason in `error`.
    static std::optional<QByteArray> load(const QString &name, QString *error = nullptr);
    static bool exists(const QString &name);
    // The path a name resolves to, e.g. ":/res/GAIN".
    static QString path(const QString &name);
};

// Splits a text resource into lines: CR LF or LF end a line, and a final line
// break adds no empty line.
QStringList splitResourceLines(const QByteArray &data);

// Turns a display name into its resource name: space and "-" become "_", "+"
// becomes "plus", capital "X" becomes "mult" (a small "x" stays).
QString format_resource_name(const QString &instring);
