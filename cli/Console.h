#pragma once

#include <QString>
#include <QStringList>

// Where the command line's output goes. Results go to standard output, one
// line each; notes (what the editor would show in a box), the reason of a
// failure and, with --verbose, the diagnostic log go to standard error,
// each line prefixed with the program's name. A progress bar is drawn on
// standard error only when it is a terminal and --quiet is not given.
class Console
{
public:
    Console(bool quiet, bool verbose);
    ~Console();

    bool isQuiet() const { return m_quiet; }
    bool isVerbose() const { return m_verbose; }

    void result(const QString &line);
    // A text of one or more lines (CR LF, CR or LF between them); nothing
    // with --quiet.
    void note(const QString &text);
    // The reason a command failed, on one line, even with --quiet.
    void failure(const QString &reason);
    // A line of the diagnostic log, with --verbose only.
    void logLine(const QString &text);

    // The bar of a long operation: `label` and `value` of `maximum`
    // (maximum 0: under way, no measure). Redrawn only when it changes.
    void progress(const QString &label, int value, int maximum);
    void endProgress();

    // The text's lines, whatever ends them; empty lines dropped.
    static QStringList lines(const QString &text);
    // The text on one line: its lines joined by a space.
    static QString oneLine(const QString &text);

private:
    void writeError(const QString &line);
    void clearBar();
    void drawBar();

    bool m_quiet;
    bool m_verbose;
    bool m_barAllowed;
    bool m_barShown = false;
    QString m_barLabel;
    int m_barValue = 0;
    int m_barMaximum = 0;
    QString m_drawn;
};
