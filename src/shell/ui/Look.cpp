// The looks: eight style sheets carried as resources STYLE_0..STYLE_7, one
// applied to every window at once, the choice kept in style.txt.
#include "TformMain.h"

#include "catalogue/ResourceStore.h"
#include "shell/DiagnosticLog.h"
#include "shell/UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QString styleFilePath(const QString &makerFolder)
{
    return QDir(makerFolder).filePath(QStringLiteral("style.txt"));
}

} // namespace

void TformMain::BuildLookMenu()
{
    // STYLE_7 is kept for style.txt written by hand; the menu offers 0 to 6.
    for (int i = 0; i < 7; ++i) {
        QAction *item = menuLook->addAction(QString::number(i));
        item->setObjectName(QStringLiteral("lookMenuItem%1").arg(i));
        lookMenuItems[size_t(i)] = item;
        connect(item, &QAction::triggered, this, [this, item] { menuLookClickItem(item); });
    }
}

bool TformMain::applyStyle(int n)
{
    const auto sheet = ResourceStore::load(QStringLiteral("Style_") + QString::number(n));
    if (!sheet)
        return false;
    // On the application, so every window, open or not yet shown, takes it.
    qApp->setStyleSheet(QString::fromUtf8(*sheet));
    appliedStyle = n;
    return true;
}

void TformMain::menuLookClickItem(QAction *Sender)
{
    int n = 0;
    for (size_t i = 0; i < lookMenuItems.size(); ++i) {
        if (lookMenuItems[i] && lookMenuItems[i] == Sender)
            n = int(i);
    }
    applyStyle(n);

    QSaveFile file(styleFilePath(makerFolder()));
    const QByteArray content = QByteArray::number(n);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        m_ctx.dialogs.information(
            QStringLiteral("Cannot save the look in ") + file.fileName() + QStringLiteral(": ") + file.errorString());
}

void TformMain::LoadSavedStyle()
{
    QFile file(styleFilePath(makerFolder()));
    if (!file.exists()) {
        applyStyle(0);
        return;
    }
    bool isNumber = false;
    int n = 0;
    if (file.open(QIODevice::ReadOnly))
        n = file.readAll().trimmed().toInt(&isNumber);
    if (!isNumber) {
        // A damaged style.txt must not stop the start: the default look it is.
        m_ctx.log.PrintLine(QStringLiteral("style.txt holds no look number; look 0 applied"));
        applyStyle(0);
        return;
    }
    // A number with no look (9, -1) leaves the look as it is.
    applyStyle(n);
}
