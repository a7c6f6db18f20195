#include "VersionCheck.h"

#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/Platform.h"
#include "core/SettingsFolder.h"
#include "core/StatusLine.h"
#include "core/UserDialogs.h"
#include "updates/AppVersion.h"
#include "updates/PreferenceFile.h"
#include "updates/VersionRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

VersionCheck::VersionCheck(Clock &clock, DiagnosticLog &log, UserDialogs &dialogs, Platform &platform,
    EditorActions &actions, SettingsFolder &folder, StatusLine &status, const QString &websiteBase,
    UpdateMethod updateMethod, QObject *parent)
    : QObject(parent)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_platform(platform)
    , m_actions(actions)
    , m_folder(folder)
    , m_status(status)
    , m_websiteBase(websiteBase)
    , m_updateMethod(updateMethod)
    , m_startTimer(clock, StartDelayMs)
    , m_currentVersion(AppVersion::currentVersionText())
{
    // The timer only brings the check a moment after start.
    connect(&m_startTimer, &ClockTimer::timeout, this, [this] { check(Trigger::Startup); });
}

VersionCheck::~VersionCheck() = default;

QString VersionCheck::versionsLine() const
{
    // The site may end its answer with a line end; the window shows the
    // number only.
    return tr("Your version: ") + m_currentVersion + tr("     ") + tr("New version: ") + m_newVersion.trimmed();
}

QString VersionCheck::preferencePath() const
{
    return m_folder.filePath(PreferenceFile::name());
}

void VersionCheck::loadPreference()
{
    loadStartupCheckPreference();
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

void VersionCheck::loadStartupCheckPreference()
{
    const QString path = m_folder.filePath(startupCheckFileName());
    if (!QFileInfo::exists(path))
        return;
    QString error;
    const std::optional<QByteArray> content = SettingsFolder::readSmallFile(path, &error);
    if (!content) {
        m_log.printLine(startupCheckFileName() + QStringLiteral(" ignored: ") + error);
        return;
    }
    m_checksAtStart = content->trimmed() != "NO";
}

void VersionCheck::setChecksAtStart(bool on)
{
    m_checksAtStart = on;
    QString error;
    if (!SettingsFolder::writeFile(m_folder.filePath(startupCheckFileName()), on ? "YES" : "NO", &error))
        m_log.printLine(QStringLiteral("cannot write ") + startupCheckFileName() + QStringLiteral(": ") + error);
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

void VersionCheck::check(Trigger trigger)
{
    m_startTimer.stop();
    if (m_checking)
        return;
    m_checking = true;
    auto *request = new VersionRequest(m_websiteBase + QStringLiteral("/download/strellx/strell-x-version.php"), this);
    connect(request, &VersionRequest::finished, this, [this, request, trigger](const WebAnswer &answer) {
        request->deleteLater();
        m_checking = false;
        handle(answer, trigger);
        emit checkFinished();
    });
    request->start();
}

void VersionCheck::reportFailure(const QString &message, const QString &menuText, Trigger trigger)
{
    m_log.printLine(message);
    setNewVersionText(menuText);
    // At start nobody asked: a box would greet every start without network.
    if (trigger == Trigger::User)
        m_dialogs.information(message);
    else
        m_status.setText(tr("Status: update check failed"));
}

void VersionCheck::handle(const WebAnswer &answer, Trigger trigger)
{
    if (!answer.answered) {
        reportFailure(tr("Cannot check for a new editor version: ") + answer.failure,
            tr("New version available: unknown (the site could not be reached)"), trigger);
        return;
    }
    if (answer.statusCode != 200) {
        // Servers speaking HTTP/2 send no reason phrase; the number still
        // says what went wrong.
        const QString status = answer.statusText.isEmpty() ? QString::number(answer.statusCode) : answer.statusText;
        reportFailure(tr("Error: ") + status,
            tr("New version available: unknown (the site answered ") + status + QLatin1Char(')'), trigger);
        return;
    }

    m_newVersion = QString::fromUtf8(answer.body);
    m_log.printLine(QStringLiteral("currentAppVersion: ") + m_currentVersion);
    m_log.printLine(QStringLiteral("newAppVersion: ") + m_newVersion);

    // The site's script may end its answer with a line end; that is still a
    // version. Anything else (an error page, a notice) is not, and must not
    // be announced as one.
    if (!AppVersion::parse(m_newVersion)) {
        reportFailure(tr("The web site's answer is not a version number, so the editor cannot tell "
                         "whether an update exists."),
            tr("New version available: unknown (the site's answer is not a version)"), trigger);
        return;
    }

    m_newerKnown = AppVersion::isNewer(m_newVersion, m_currentVersion);
    if (m_newerKnown) {
        setNewVersionText(tr("New version available:") + QLatin1Char(' ') + m_newVersion.trimmed());
        if (m_showUpdateMessage || trigger == Trigger::User)
            emit newVersionWindowWanted();
        m_actions.enable(EditorActions::UpdateNow);
    } else {
        setNewVersionText(tr("No update available"));
        m_actions.disable(EditorActions::UpdateNow);
        if (trigger == Trigger::User)
            m_dialogs.information(tr("The Strell X Editor is up to date (version %1).").arg(m_currentVersion));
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
    if (m_updateMethod == UpdateMethod::DownloadPage) {
        // The system's package tools install the new version; the editor
        // downloads nothing and keeps running.
        m_log.printLine(QStringLiteral("opening the download page ") + downloadPage());
        m_platform.openUrl(downloadPage());
        return;
    }
    // Only a clear Yes starts the updater: the editor ends right after, so a
    // closed question box must not count as consent.
    if (m_dialogs.confirm(tr("This action will update the STRELL X Editor to the latest version. "
                             "Do you want to continue?"))
        != UserDialogs::Answer::Yes)
        return;
    startUpdater();
}

void VersionCheck::startUpdater()
{
    // The package goes into a folder of this user's own, made afresh: a
    // fixed name in the shared temporary folder could be planted by anyone
    // and would then run with administrator rights.
    m_updateFolder = std::make_unique<QTemporaryDir>(
        QDir(m_platform.tempFolder()).filePath(QStringLiteral("strellx-update-XXXXXX")));
    if (!m_updateFolder->isValid()) {
        const QString text = tr("Failed to launch updater: no private folder for the update could be "
                                "made (%1).")
                                 .arg(m_updateFolder->errorString());
        m_updateFolder.reset();
        m_log.printLine(text);
        m_dialogs.information(text);
        return;
    }
    const QString editorPath = m_platform.executablePath();
    const QString updaterPath
        = QDir(QFileInfo(editorPath).absolutePath()).filePath(QStringLiteral("STRELL_X_Win_Updater.exe"));
    const QString packagePath = m_updateFolder->filePath(QStringLiteral("STRELL_X_Editor_Update.exe"));
    // Each path is its own argument, so a folder name with blanks or quotes
    // can neither split a path nor add arguments of its own.
    if (!m_platform.runElevated(updaterPath, { packagePath, editorPath })) {
        // Refused or failed: nothing was started, so the editor stays.
        m_updateFolder.reset();
        m_log.printLine(QStringLiteral("the updater was not started"));
        m_dialogs.information(tr("Failed to launch updater. Please run as administrator."));
        return;
    }
    // The updater works in the folder after the editor has ended.
    m_updateFolder->setAutoRemove(false);
    m_platform.quit();
}
