#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcConsole)

// The editor's one diagnostic log: the text of the debug console. Every
// subsystem writes its steps here from program start on, whether the console
// is shown or not. Lines are kept until "Clear" or program end.
class DiagnosticLog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Appends a line and asks the view to scroll to the end (when the
    // console's "scroll" box is checked).
    void PrintLine(const QString &text);
    // Appends a line without moving the view.
    void AppendLine(const QString &text);
    void clear();

    const QStringList &lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    // True when some line equals `text` exactly (handy in tests).
    bool contains(const QString &text) const { return m_lines.contains(text); }

signals:
    // Emitted once per line; `scroll` is true for PrintLine.
    void lineAdded(const QString &text, bool scroll);
    void cleared();

private:
    QStringList m_lines;
};
