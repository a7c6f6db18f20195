/*
 * Sends results to standard output and notes, failure reasons and log lines to standard error,
 * keeping an optional one-line progress bar at the bottom of standard error. Every write first
 * wipes the bar, prints its line and then draws the bar again, so text never mixes with it.
 * m_drawn holds exactly what is on the bar's line, which lets clearBar erase it and drawBar skip
 * redraws.
 */
#include "Console.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int BarWidth = 30;

QByteArray local(const QString &text)
{
    return text.toLocal8Bit();
}

} // namespace

Console::Console(bool quiet, bool verbose)
    : m_quiet(quiet)
    , m_verbose(verbose)
    , m_barAllowed(!quiet && ::isatty(STDERR_FILENO))
{
}

Console::~Console()
{
    // Leaves no half bar on the terminal when the program ends.
    endProgress();
}

QStringList Console::lines(const QString &text)
{
    // "\r\n" is tried first, so CR LF counts as one line end.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList result;
    for (const QString &line : text.split(lineEnd)) {
        if (!line.trimmed().isEmpty())
            result.append(line);
    }
    return result;
}

QString Console::oneLine(const QString &text)
{
    return lines(text).join(QLatin1Char(' '));
}

void Console::result(const QString &line)
{
    clearBar();
    std::fputs(local(line).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    drawBar();
}

void Console::writeError(const QString &line)
{
    clearBar();
    std::fputs(local(QCoreApplication::applicationName() + QStringLiteral(": ") + line).constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    drawBar();
}

void Console::note(const QString &text)
{
    if (m_quiet)
        return;
    for (const QString &line : lines(text))
        writeError(line);
}

void Console::failure(const QString &reason)
{
    writeError(oneLine(reason));
}

void Console::logLine(const QString &text)
{
    if (!m_verbose)
        return;
    clearBar();
    std::fputs(local(text).constData(), stderr);
    std::fputc('\n', stderr);
    drawBar();
}

void Console::progress(const QString &label, int value, int maximum)
{
    if (!m_barAllowed)
        return;
    m_barLabel = label;
    m_barValue = value;
    m_barMaximum = maximum;
    m_barShown = true;
    drawBar();
}

void Console::endProgress()
{
    clearBar();
    m_barShown = false;
}

void Console::clearBar()
{
    if (m_drawn.isEmpty())
        return;
    // Spaces as wide as the old bar, then CR, leaving the cursor at column 0.
    std::fprintf(stderr, "\r%*s\r", int(m_drawn.size()), "");
    std::fflush(stderr);
    m_drawn.clear();
}

void Console::drawBar()
{
    if (!m_barShown)
        return;
    QString text;
    if (m_barMaximum > 0) {
        const int value = qBound(0, m_barValue, m_barMaximum);
        // With value 15 of maximum 60, filled is 15*30/60 = 7 and the percentage 25; qint64 keeps
        // value*100 from overflowing int.
        const int filled = int(qint64(value) * BarWidth / m_barMaximum);
        text = QStringLiteral("%1 [%2%3] %4%")
                   .arg(m_barLabel, -10)
                   .arg(QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char('-')))
                   .arg(int(qint64(value) * 100 / m_barMaximum), 3);
    } else {
        text = m_barLabel + QStringLiteral("...");
    }
    if (text == m_drawn)
        return;
    std::fprintf(stderr, "\r%s", local(text).constData());
    // A shorter bar is padded with spaces over the old bar's tail, then reprinted so the cursor
    // ends after it.
    if (text.size() < m_drawn.size())
        std::fprintf(stderr, "%*s\r%s", int(m_drawn.size() - text.size()), "", local(text).constData());
    std::fflush(stderr);
    m_drawn = text;
}
