// The main window's side of editor updates: the one version check after
// start, the Info menu's update items and the web pages it opens.
#include "shell/ui/TformMain.h"

#include "PreferenceFile.h"
#include "TformNewVersionMsg.h"
#include "shell/DiagnosticLog.h"
#include "shell/Platform.h"
#include "shell/UserDialogs.h"
#include "updates/AppVersion.h"
#include "updates/VersionRequest.h"

#include <QDir>

void TformMain::checkmostrecentversiononwebsite()
{
    // Once per run: the timer only brings the check a moment after start.
    TimerCheckWebVersion->stop();

    auto *request
        = new VersionRequest(m_ctx.websiteBase + QStringLiteral("/download/strellx/strell-x-version.php"), this);
    connect(request, &VersionRequest::finished, this, [this, request](const WebAnswer &answer) {
        request->deleteLater();
        if (!answer.answered) {
            const QString text = QStringLiteral("Cannot check for a new editor version: ") + answer.failure;
            m_ctx.log.PrintLine(text);
            m_ctx.dialogs.information(text);
            menuNewAppVersion->setText(QStringLiteral("New version available: unknown (the site could not be reached)"));
            return;
        }
        if (answer.statusCode != 200) {
            // Servers speaking HTTP/2 send no reason phrase; the number still says what went wrong.
            const QString status = answer.statusText.isEmpty() ? QString::number(answer.statusCode) : answer.statusText;
            m_ctx.dialogs.information(QStringLiteral("Error: ") + status);
            menuNewAppVersion->setText(
                QStringLiteral("New version available: unknown (the site answered ") + status + QLatin1Char(')'));
            return;
        }

        newAppVersion = QString::fromUtf8(answer.body);
        m_ctx.log.PrintLine(QStringLiteral("currentAppVersion: ") + currentAppVersion);
        m_ctx.log.PrintLine(QStringLiteral("newAppVersion: ") + newAppVersion);

        // The site's script may end its answer with a line end; that is still a
        // version. Anything else (an error page, a notice) is not, and must not
        // be announced as one.
        if (!AppVersion::parse(newAppVersion)) {
            m_ctx.dialogs.information(
                QStringLiteral("The web site's answer is not a version number, so the editor cannot tell whether an "
                               "update exists."));
            menuNewAppVersion->setText(
                QStringLiteral("New version available: unknown (the site's answer is not a version)"));
            return;
        }

        if (AppVersion::isNewer(newAppVersion, currentAppVersion)) {
            menuNewAppVersion->setText(menuNewAppVersion->text() + QLatin1Char(' ') + newAppVersion.trimmed());
            if (showUpdateMessage && m_windows.newVersionMsg)
                m_windows.newVersionMsg->show();
            menuUpdateNow->setEnabled(true);
        } else {
            menuNewAppVersion->setText(QStringLiteral("No update available"));
            menuUpdateNow->setEnabled(false);
        }
    });
    request->start();
}

void TformMain::OpenURL(const QString &AURL)
{
    m_ctx.platform.openUrl(AURL);
}

void TformMain::menuSupportClick()
{
    OpenURL(m_ctx.websiteBase + QStringLiteral("/contact-us/"));
}

void TformMain::menuShowUpdateMsgClick()
{
    // The choice applies from the next start; the running check keeps its own.
    const QString path = QDir(settingsFolder()).filePath(PreferenceFile::name());
    QString error;
    if (!PreferenceFile::writeIfExists(path, menuShowUpdateMsg->isChecked() ? "YES" : "NO", &error))
        m_ctx.log.PrintLine(error);
}

void TformMain::menuUpdateNowClick()
{
    // The same confirmation and launch as the New Version window's button.
    if (m_windows.newVersionMsg)
        m_windows.newVersionMsg->btnLaunchUpdateClick();
}
