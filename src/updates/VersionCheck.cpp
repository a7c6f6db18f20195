#include "VersionCheck.h"

#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/Platform.h"
#include "core/SettingsFolder.h"
#include "core/UserDialogs.h"
#include "updates/AppVersion.h"
#include "updates/PreferenceFile.h"
#include "updates/VersionRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

VersionCheck::VersionCheck(Clock &clock, DiagnosticLog &log, UserDialogs &dialogs, Platform &platform,
                           EditorActions &actions, SettingsFolder &folder, const QString &websiteBase,
                           QObject *parent)
    : QObject(parent)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_platform(platform)
    , m_actions(actions)
    , m_folder(folder)
    , m_websiteBase(websiteBase)
    , m_startTimer(clock, StartDelayMs)
    , m_currentVersion(AppVersion::currentVersionText())
{
    // Once per run: the timer only brings the check a moment after start.
    connect(&m_startTimer, &ClockTimer::timeout, this, &VersionCheck::check);
}

QString VersionCheck::versionsLine() const
{
    // The site may end its answer with a line end; the window shows the
    // number only.
    return QStringLiteral("Your version: ") + m_currentVersion + QStringLiteral("     ")
        + QStringLiteral("New version: ") + m_newVersion.trimmed();
}

QString VersionCheck::preferencePath() const
{
    return m_folder.filePath(PreferenceFile::name());
}

void VersionCheck::loadPreference()
{
    const QString path = preferencePath();
    if (!QFile::exists(path)) {
        QString error;
        if (!SettingsFolder::writeFile(path, "YES", &error))
            m_log.printLine(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + error);
        return;
    }
    QString error;
    const std::optional<QByteArray> content = SettingsFolder::readSmallFile(path, &error);
    if (!content) {
        m_log.printLine(PreferenceFile::name() + QStringLiteral(" ignored: ") + error);
        return;
    }
    if (*content == "YES")
        m_showUpdateMessage = true;
    else if (*content == "NO")
        m_showUpdateMessage = false;
}

void VersionCheck::setShowUpdateMessageAtNextStart(bool show)
{
    // The choice applies from the next start; the running check keeps its own.
    QString error;
    if (!PreferenceFile::writeIfExists(preferencePath(), show ? "YES" : "NO", &error))
        m_log.printLine(error);
}

void VersionCheck::dontShowAgain(bool checked)
{
    // Unchecking writes nothing: the prompt comes back only through the Info
    // menu's "Show Update Message".
    if (!checked)
        return;
    QString error;
    if (!PreferenceFile::writeIfExists(preferencePath(), "NO", &error))
        m_log.printLine(error);
}

void VersionCheck::setNewVersionText(const QString &text)
{
    m_newVersionText = text;
    emit newVersionTextChanged(text);
}

void VersionCheck::check()
{
    m_startTimer.stop();
    if (m_checking)
        return;
    m_checking = true;
    auto *request = new VersionRequest(m_websiteBase + QStringLiteral("/download/strellx/strell-x-version.php"), this);
    connect(request, &VersionRequest::finished, this, [this, request](const WebAnswer &answer) {
        request->deleteLater();
        m_checking = false;
        handle(answer);
        emit checkFinished();
    });
    request->start();
}

void VersionCheck::handle(const WebAnswer &answer)
{
    if (!answer.answered) {
        const QString text = QStringLiteral("Cannot check for a new editor version: ") + answer.failure;
        m_log.printLine(text);
        m_dialogs.information(text);
        setNewVersionText(QStringLiteral("New version available: unknown (the site could not be reached)"));
        return;
    }
    if (answer.statusCode != 200) {
        // Servers speaking HTTP/2 send no reason phrase; the number still
        // says what went wrong.
        const QString status = answer.statusText.isEmpty() ? QString::number(answer.statusCode) : answer.statusText;
        m_dialogs.information(QStringLiteral("Error: ") + status);
        setNewVersionText(QStringLiteral("New version available: unknown (the site answered ") + status
                          + QLatin1Char(')'));
        return;
    }

    m_newVersion = QString::fromUtf8(answer.body);
    m_log.printLine(QStringLiteral("currentAppVersion: ") + m_currentVersion);
    m_log.printLine(QStringLiteral("newAppVersion: ") + m_newVersion);

    // The site's script may end its answer with a line end; that is still a
    // version. Anything else (an error page, a notice) is not, and must not
    // be announced as one.
    if (!AppVersion::parse(m_newVersion)) {
        m_dialogs.information(
            QStringLiteral("The web site's answer is not a version number, so the editor cannot tell whether an "
                           "update exists."));
        setNewVersionText(QStringLiteral("New version available: unknown (the site's answer is not a version)"));
        return;
    }

    if (AppVersion::isNewer(m_newVersion, m_currentVersion)) {
        setNewVersionText(m_newVersionText + QLatin1Char(' ') + m_newVersion.trimmed());
        if (m_showUpdateMessage)
            emit newVersionWindowWanted();
        m_actions.enable(EditorActions::UpdateNow);
    } else {
        setNewVersionText(QStringLiteral("No update available"));
        m_actions.disable(EditorActions::UpdateNow);
    }
}

void VersionCheck::openSupport()
{
    m_platform.openUrl(m_websiteBase + QStringLiteral("/contact-us/"));
}

void VersionCheck::openWhatsNew()
{
    m_platform.openUrl(m_websiteBase + QStringLiteral("/download/strellx/update/whatsnew.html"));
}

void VersionCheck::launchUpdate()
{
    // Only a clear Yes starts the updater: the editor ends right after, so a
    // closed question box must not count as consent.
    if (m_dialogs.confirm(QStringLiteral("This action will update the STRELL X Editor to the latest version. "
                                         "Do you want to continue?"))
        != UserDialogs::Answer::Yes)
        return;

    const QString editorPath = m_platform.executablePath();
    const QString updaterPath
        = QDir(QFileInfo(editorPath).absolutePath()).filePath(QStringLiteral("STRELL_X_Win_Updater.exe"));
    const QString packagePath = QDir(m_platform.tempFolder()).filePath(QStringLiteral("STRELL_X_Editor_Update.exe"));
    // Each path is its own argument, so a folder name with blanks or quotes
    // can neither split a path nor add arguments of its own.
    if (!m_platform.runElevated(updaterPath, {packagePath, editorPath}))
        m_dialogs.information(QStringLiteral("Failed to launch updater. Please run as administrator."));
    m_platform.quit();
}
