#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class DiagnosticLog;
class UserDialogs;

// Access to the embedded effect catalogue: the effect list, the seven category
// lists, the effect images and the control descriptors. It keeps the two line
// lists every catalogue user reads; a load replaces one list as a whole and
// never touches the other, so the size probe can run while a category list is
// being walked.
class Catalogue
{
public:
    // The FX banks hold images of at most this many bytes.
    static constexpr int bankSizeLimit = 5440;

    Catalogue(DiagnosticLog &log, UserDialogs &dialogs);

    // Load a resource into resourceLines / imageLines. On failure the user is
    // told "Error loading resource: <reason>" and the list keeps its previous
    // content; the result says whether the list was replaced.
    bool read_file_from_stream(const QString &resource_name);
    bool read_file_from_stream2(const QString &resource_name);

    // Size in bytes of the catalogue image of the effect with this display
    // name (loads it into imageLines). -1 when the image cannot be loaded,
    // rather than the size of whatever image was loaded before.
    int get_effect_size(const QString &name);
    static bool exceedsBankLimit(int size) { return size > bankSizeLimit; }

    // Display name of effect number n: the text after the first colon of line
    // n of the effect list; nullopt when the list has no such line. Reads the
    // effect list without disturbing resourceLines.
    std::optional<QString> effectNameForNumber(int n);

    // The seven categories in list-box order, and the resource name each
    // category's click asks for ("gain" .. "impulse_response" .. "other").
    static QStringList categoryNames();
    static QString categoryResourceName(int category);

    QStringList resourceLines;
    QStringList imageLines;

private:
    std::optional<QStringList> loadLines(const QString &resource_name);

    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
};
