#pragma once

#include <QString>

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
    // File dialogs; an empty result means the user cancelled. `filter` is in
    // Qt's form, e.g. "Preset files (*.txt)".
    virtual QString openFile(const QString &title, const QString &filter, const QString &folder) = 0;
    virtual QString saveFile(const QString &title, const QString &filter, const QString &folder,
                             const QString &suggestedName, const QString &defaultSuffix) = 0;
};
