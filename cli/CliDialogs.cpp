/*
 * Answers the core's dialogs without a user: each information and confirmation text is recorded
 * and logged as one line, confirmations follow the yes flag, and both file dialogs return the
 * stored path.
 */
#include "CliDialogs.h"

#include "Console.h"

CliDialogs::CliDialogs(Console &console, bool yes)
    : m_console(console)
    , m_yes(yes)
{
}

void CliDialogs::information(const QString &text)
{
    m_shown.append(text);
    m_console.logLine(QStringLiteral("[message] ") + Console::oneLine(text));
}

UserDialogs::Answer CliDialogs::confirm(const QString &text)
{
    m_confirmations.append(text);
    m_console.logLine(QStringLiteral("[question] ") + Console::oneLine(text)
        + (m_yes ? QStringLiteral(" (yes: --yes)") : QStringLiteral(" (no: --yes not given)")));
    // A confirmation never waits for input; the answer is fixed when the object is made.
    return m_yes ? Answer::Yes : Answer::No;
}

QString CliDialogs::openFile(const QString &title, const QString &filter, const QString &folder)
{
    Q_UNUSED(title);
    Q_UNUSED(filter);
    Q_UNUSED(folder);
    return m_fileAnswer;
}

QString CliDialogs::saveFile(const QString &title, const QString &filter, const QString &folder,
    const QString &suggestedName, const QString &defaultSuffix)
{
    Q_UNUSED(title);
    Q_UNUSED(filter);
    Q_UNUSED(folder);
    Q_UNUSED(suggestedName);
    Q_UNUSED(defaultSuffix);
    return m_fileAnswer;
}
