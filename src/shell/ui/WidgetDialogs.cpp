/*
 * Implements the UserDialogs calls with modal Qt message boxes and file dialogs. Each is parented
 * to the application's active window, and the message boxes carry the application's display name
 * as title.
 */
#include "WidgetDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

void WidgetDialogs::information(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
        QApplication::activeWindow());
    box.exec();
}

UserDialogs::Answer WidgetDialogs::confirm(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // With no escape button, any result other than Yes or No falls through to Answer::Closed
    // instead of counting as No.
    box.setEscapeButton(QMessageBox::NoButton);
    const int r = box.exec();
    if (r == QMessageBox::Yes)
        return Answer::Yes;
    if (r == QMessageBox::No)
        return Answer::No;
    return Answer::Closed;
}

int WidgetDialogs::choose(const QString &text, const QStringList &buttons, int defaultButton)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::NoButton,
        QApplication::activeWindow());
    QList<QAbstractButton *> added;
    for (int i = 0; i < buttons.size(); ++i) {
        // The roles only place the buttons (and let Escape find the last
        // one); the answer is the button's index.
        QMessageBox::ButtonRole role = QMessageBox::NoRole;
        // With two buttons the second gets NoRole. With three or more, the last is Reject and
        // those between are Destructive; for example, {"Save", "Discard", "Cancel"} gets Yes,
        // Destructive, Reject.
        if (i == 0)
            role = QMessageBox::YesRole;
        else if (buttons.size() > 2)
            role = i == buttons.size() - 1 ? QMessageBox::RejectRole : QMessageBox::DestructiveRole;
        added << box.addButton(buttons.at(i), role);
    }
    // An out-of-range default is ignored, and Qt picks its own.
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.at(defaultButton)));
    box.exec();
    const qsizetype clicked = added.indexOf(box.clickedButton());
    // A close without a listed button counts as the last button: index 2 for three buttons, or 0
    // when the list is empty.
    return clicked >= 0 ? int(clicked) : qMax(0, int(buttons.size()) - 1);
}

QString WidgetDialogs::openFile(const QString &title, const QString &filter, const QString &folder)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
}

QString WidgetDialogs::saveFile(const QString &title, const QString &filter, const QString &folder,
    const QString &suggestedName, const QString &defaultSuffix)
{
    QFileDialog dialog(QApplication::activeWindow(), title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The suggested name is placed in the starting folder so the dialog opens with it filled in.
    dialog.selectFile(QDir(folder).filePath(suggestedName));
    // A cancel, or an accept with nothing selected, yields an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
