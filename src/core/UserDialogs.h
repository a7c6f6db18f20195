#pragma once

#include <QString>
#include <QStringList>

// Every message box, confirmation and file dialog of the editor goes through
// this seam, so tests can answer them and read back every text shown.
class UserDialogs
{
public:
    enum class Answer { Yes, No, Closed };

    virtual ~UserDialogs() = default;
    // A modal information box.
    virtual void information(const QString &text) = 0;
    // A modal Yes/No question; Closed when the box was closed without a button.
    virtual Answer confirm(const QString &text) = 0;
    // A modal question with the given buttons, `defaultButton` being the one
    // Enter presses; the index of the button clicked, or of the last button
    // (the one that changes nothing: No, Cancel) when the box was closed
    // without one. Without an implementation of its own the question is asked
    // as a Yes/No confirmation: Yes the first button, No the second.
    virtual int choose(const QString &text, const QStringList &buttons, int defaultButton)
    {
        switch (confirm(text)) {
        case Answer::Yes:
            return 0;
        case Answer::No:
            return buttons.size() > 1 ? 1 : 0;
        case Answer::Closed:
            break;
        }
        Q_UNUSED(defaultButton)
        return qMax(0, int(buttons.size()) - 1);
    }
    // File dialogs; an empty result means the user cancelled. `filter` is in
    // Qt's form, e.g. "Preset files (*.txt)".
    virtual QString openFile(const QString &title, const QString &filter, const QString &folder) = 0;
    virtual QString saveFile(const QString &title, const QString &filter, const QString &folder,
        const QString &suggestedName, const QString &defaultSuffix)
        = 0;
};
