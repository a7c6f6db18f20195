/*
 * Each line goes to the logging category and to lineAdded. While start-up lines are held, it is
 * also kept in a list that drops its oldest line once it has StartupLinesLimit lines.
 */
#include "DiagnosticLog.h"

Q_LOGGING_CATEGORY(lcConsole, "strellx.console")

void DiagnosticLog::printLine(const QString &text)
{
    add(text, true);
}

void DiagnosticLog::appendLine(const QString &text)
{
    add(text, false);
}

void DiagnosticLog::add(const QString &text, bool scroll)
{
    qCDebug(lcConsole).noquote() << text;
    if (m_holdingStartupLines) {
        if (m_startupLines.size() >= StartupLinesLimit)
            m_startupLines.removeFirst();
        m_startupLines.append({ text, scroll });
    }
    emit lineAdded(text, scroll);
}

void DiagnosticLog::stopHoldingStartupLines()
{
    m_holdingStartupLines = false;
    m_startupLines = {};
}
