#pragma once

#include "core/UserDialogs.h"

#include <QStringList>

class Console;

// The editor's boxes on the command line, where nobody can click: a
// confirmation is answered Yes when --yes was given and No otherwise, a
// file dialog by the path the command was given, and every information
// text is kept for the command to show as a note or give as its reason
// (with --verbose it is logged at once, too).
class CliDialogs : public UserDialogs
{
public:
    CliDialogs(Console &console, bool yes);

    void information(const QString &text) override;
    Answer confirm(const QString &text) override;
    QString openFile(const QString &title, const QString &filter, const QString &folder) override;
    QString saveFile(const QString &title, const QString &filter, const QString &folder, const QString &suggestedName,
        const QString &defaultSuffix) override;

    // The path the next open or save dialog answers with.
    void setFileAnswer(const QString &path) { m_fileAnswer = path; }

    // The information texts shown so far, oldest first.
    QStringList shown() const { return m_shown; }
    QString lastShown() const { return m_shown.isEmpty() ? QString() : m_shown.last(); }
    QStringList confirmations() const { return m_confirmations; }

private:
    Console &m_console;
    bool m_yes;
    QString m_fileAnswer;
    QStringList m_shown;
    QStringList m_confirmations;
};
