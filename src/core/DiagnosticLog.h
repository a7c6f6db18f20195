#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcConsole)

// The editor's one diagnostic log, the text of the debug console. Every
// subsystem writes its steps here from program start on, whether the console
// is shown or not. The log keeps no lines itself: the console view keeps the
// latest, the run's log file keeps them all, and each line also goes to the
// "strellx.console" logging category at debug level. Only the lines written
// before the console and the file exist are held, until they take them.
class DiagnosticLog : public QObject
{
    Q_OBJECT
public:
    // At most this many start-up lines are held for the console and the file.
    static constexpr int StartupLinesLimit = 20000;

    using QObject::QObject;

    // Appends a line and lets the console's view follow it to the end (when
    // its "scroll" box is checked).
    void printLine(const QString &text);
    // Appends a line without moving the console's view.
    void appendLine(const QString &text);

    // The lines logged before the console and the log file existed, each
    // with its scroll flag, until stopHoldingStartupLines().
    struct Line
    {
        QString text;
        bool scroll;
    };
    QList<Line> startupLines() const { return m_startupLines; }
    void stopHoldingStartupLines();

signals:
    // Emitted once per line; `scroll` is true for printLine.
    void lineAdded(const QString &text, bool scroll);

private:
    void add(const QString &text, bool scroll);

    QList<Line> m_startupLines;
    bool m_holdingStartupLines = true;
};
