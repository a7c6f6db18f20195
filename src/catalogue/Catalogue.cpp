/*
 * Loads catalogue text resources through ResourceStore, splits them into lines and stores them in
 * one of two public line lists. Every load goes through loadLines, so each failure shows one
 * information dialog and leaves both lists unchanged. get_effect_size and effectNameForNumber
 * build on that path without touching resourceLines. Category indexes become resource names
 * through categoryNames, format_resource_name and lower case.
 */
#include "Catalogue.h"

#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/UserDialogs.h"

#include <QCoreApplication>

Catalogue::Catalogue(DiagnosticLog &log, UserDialogs &dialogs)
    : m_log(log)
    , m_dialogs(dialogs)
{
}

// Shows the dialog itself and returns nullopt on failure; on success it only splits the bytes,
// leaving both member lists to the caller.
std::optional<QStringList> Catalogue::loadLines(const QString &resource_name)
{
    QString reason;
    const std::optional<QByteArray> data = ResourceStore::load(resource_name, &reason);
    if (!data) {
        m_dialogs.information(QCoreApplication::translate("Catalogue", "Error loading resource: ") + reason);
        return std::nullopt;
    }
    return splitResourceLines(*data);
}

bool Catalogue::read_file_from_stream(const QString &resource_name)
{
    std::optional<QStringList> lines = loadLines(resource_name);
    if (!lines)
        return false;
    resourceLines = std::move(*lines);
    return true;
}

bool Catalogue::read_file_from_stream2(const QString &resource_name)
{
    std::optional<QStringList> lines = loadLines(resource_name);
    if (!lines)
        return false;
    imageLines = std::move(*lines);
    return true;
}

int Catalogue::get_effect_size(const QString &name)
{
    const QString resourceName = format_resource_name(name);
    m_log.printLine(QStringLiteral("resource name: ") + resourceName);
    if (!read_file_from_stream2(resourceName))
        return -1;
    // Two characters of the first line make one byte: a 10880-character line gives 5440, and an
    // empty image gives 0.
    return imageLines.isEmpty() ? 0 : int(imageLines.first().size() / 2);
}

std::optional<QString> Catalogue::effectNameForNumber(int n)
{
    // A negative number is turned away before it can index the list; a number at or past the
    // list's end gives nullopt too.
    if (n < 0)
        return std::nullopt;
    const std::optional<QStringList> lines = loadLines(QStringLiteral("effect_list"));
    if (!lines || n >= lines->size())
        return std::nullopt;
    const QString &line = lines->at(n);
    // When the line has no colon, indexOf gives -1 and mid(0) returns the whole line; "3:Gain"
    // gives "Gain".
    return line.mid(line.indexOf(QLatin1Char(':')) + 1);
}

QStringList Catalogue::categoryNames()
{
    // The names the catalogue's lists go by; the window shows them translated.
    return { QStringLiteral(QT_TRANSLATE_NOOP("Catalogue", "Gain")),
        QStringLiteral(QT_TRANSLATE_NOOP("Catalogue", "Modulation")),
        QStringLiteral(QT_TRANSLATE_NOOP("Catalogue", "Synthesis")),
        QStringLiteral(QT_TRANSLATE_NOOP("Catalogue", "Filter")),
        QStringLiteral(QT_TRANSLATE_NOOP("Catalogue", "Dynamic")),
        QStringLiteral(QT_TRANSLATE_NOOP("Catalogue", "Impulse Response")),
        QStringLiteral(QT_TRANSLATE_NOOP("Catalogue", "Other")) };
}

QString Catalogue::categoryResourceName(int category)
{
    const QStringList names = categoryNames();
    // Out-of-range categories give an empty name, which ResourceStore::exists rejects.
    if (category < 0 || category >= names.size())
        return {};
    // Category 5, "Impulse Response", becomes "Impulse_Response" and then "impulse_response".
    return format_resource_name(names.at(category)).toLower();
}
