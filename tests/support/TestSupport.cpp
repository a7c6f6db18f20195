/*
 * Fakes the user's dialogs. Each call records its text and answers from the front of a queue,
 * falling back to a fixed answer when the queue is empty.
 */
#include "TestSupport.h"

void RecordingDialogs::information(const QString &text)
{
    shown.append(text);
    informations.append(text);
}

// Each call consumes one queued answer.
UserDialogs::Answer RecordingDialogs::confirm(const QString &text)
{
    shown.append(text);
    confirmations.append(text);
    return confirmAnswers.isEmpty() ? Answer::Yes : confirmAnswers.takeFirst();
}

int RecordingDialogs::choose(const QString &text, const QStringList &buttons, int defaultButton)
{
    shown.append(text);
    choices.append(text);
    choiceButtons.append(buttons);
    // The caption is looked up among the buttons: queue ["Keep"] with buttons ["Save","Keep"]
    // gives 1. A caption that is not offered gives -1, so the default button is used, and the
    // caption is consumed either way.
    const int answer = chooseAnswers.isEmpty() ? -1 : int(buttons.indexOf(chooseAnswers.takeFirst()));
    return answer >= 0 ? answer : defaultButton;
}

QString RecordingDialogs::openFile(const QString &title, const QString &, const QString &folder)
{
    fileDialogTitles.append(title);
    fileDialogFolders.append(folder);
    // Open and save share fileAnswers and consume it in call order; an empty string stands for a
    // cancelled dialog.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString RecordingDialogs::saveFile(
    const QString &title, const QString &, const QString &folder, const QString &suggestedName, const QString &)
{
    fileDialogTitles.append(title);
    fileDialogFolders.append(folder);
    suggestedNames.append(suggestedName);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

// Assigns a fresh object, which empties the queued answers as well as the records.
void RecordingDialogs::reset()
{
    *this = RecordingDialogs();
}
