#include "Looks.h"

#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/SettingsFolder.h"
#include "core/UserDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

Looks::Looks(SettingsFolder &folder, DiagnosticLog &log, UserDialogs &dialogs)
    : m_folder(folder)
    , m_log(log)
    , m_dialogs(dialogs)
{
}

QString Looks::styleFilePath() const
{
    return QDir(m_folder.makerFolder()).filePath(QStringLiteral("style.txt"));
}

bool Looks::apply(int n)
{
    const auto sheet = ResourceStore::load(QStringLiteral("Style_") + QString::number(n));
    if (!sheet)
        return false;
    // On the application, so every window, open or not yet shown, takes it.
    qApp->setStyleSheet(QString::fromUtf8(*sheet));
    m_applied = n;
    return true;
}

void Looks::choose(int n)
{
    apply(n);
    QString error;
    if (!SettingsFolder::writeFile(styleFilePath(), QByteArray::number(n), &error))
        m_dialogs.information(QCoreApplication::translate("Looks", "Cannot save the look in ") + styleFilePath()
            + QCoreApplication::translate("Looks", ": ") + error);
}

void Looks::loadSaved()
{
    if (!QFile::exists(styleFilePath())) {
        apply(0);
        return;
    }
    QString error;
    const std::optional<QByteArray> content = SettingsFolder::readSmallFile(styleFilePath(), &error);
    bool isNumber = false;
    const int n = content ? content->trimmed().toInt(&isNumber) : 0;
    if (!isNumber) {
        // A damaged style.txt must not stop the start: the default look it is.
        m_log.printLine(content ? QStringLiteral("style.txt holds no look number; look 0 applied")
                                : QStringLiteral("style.txt ignored: ") + error);
        apply(0);
        return;
    }
    // A number with no look (9, -1) leaves the look as it is.
    apply(n);
}
