/*
 * Each line is kept, echoed unquoted to the lcConsole category and announced by lineAdded; the two
 * writers differ only in the scroll flag.
 */
#include "DiagnosticLog.h"

Q_LOGGING_CATEGORY(lcConsole, "strellx.console")

void DiagnosticLog::PrintLine(const QString &text)
{
    m_lines.append(text);
    qCDebug(lcConsole).noquote() << text;
    emit lineAdded(text, true);
}

void DiagnosticLog::AppendLine(const QString &text)
{
    m_lines.append(text);
    qCDebug(lcConsole).noquote() << text;
    emit lineAdded(text, false);
}

void DiagnosticLog::clear()
{
    m_lines.clear();
    emit cleared();
}
