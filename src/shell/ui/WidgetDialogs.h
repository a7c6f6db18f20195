#pragma once

#include "core/UserDialogs.h"

// The dialogs of the running program: Qt's message boxes and file dialogs.
class WidgetDialogs : public UserDialogs
{
public:
    void information(const QString &text) override;
    Answer confirm(const QString &text) override;
    int choose(const QString &text, const QStringList &buttons, int defaultButton) override;
    QString openFile(const QString &title, const QString &filter, const QString &folder) override;
    QString saveFile(const QString &title, const QString &filter, const QString &folder, const QString &suggestedName,
        const QString &defaultSuffix) override;
};
