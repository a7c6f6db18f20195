#pragma once

#include "core/UserDialogs.h"

#include <QList>
#include <QStringList>

// Answers the editor's dialogs from a queue and records every text shown.
class RecordingDialogs : public UserDialogs
{
public:
    void information(const QString &text) override;
    Answer confirm(const QString &text) override;
    int choose(const QString &text, const QStringList &buttons, int defaultButton) override;
    QString openFile(const QString &title, const QString &filter, const QString &folder) override;
    QString saveFile(const QString &title, const QString &filter, const QString &folder, const QString &suggestedName,
        const QString &defaultSuffix) override;

    // Queued answers; when the queue is empty, confirm() answers Yes and the
    // file dialogs are cancelled.
    QList<Answer> confirmAnswers;
    QStringList fileAnswers;
    // Button captions for choose(); when the queue is empty (or the caption
    // is not offered) the default button is pressed.
    QStringList chooseAnswers;

    // Every text shown, in order: information texts and confirmation texts.
    QStringList shown;
    QStringList informations;
    QStringList confirmations;
    // The questions with buttons, and the buttons each offered.
    QStringList choices;
    QList<QStringList> choiceButtons;
    // Titles and folders the file dialogs were opened with.
    QStringList fileDialogTitles;
    QStringList fileDialogFolders;
    QStringList suggestedNames;

    void reset();
};
