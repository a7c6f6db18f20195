#pragma once

#include "core/Clock.h"

#include <QObject>
#include <QString>

#include <memory>

class DiagnosticLog;
class EditorActions;
class Platform;
class QTemporaryDir;
class SettingsFolder;
class StatusLine;
class UserDialogs;
struct WebAnswer;

// The editor's updates: a moment after start (unless the user turned that
// off) and whenever the user asks, the maker's web site is asked for the
// newest version; the Info menu shows the result, and a newer version opens
// the New Version window (unless the user asked not to be told at start).
// "Update Now" opens the download page, or, where the maker ships an updater
// program, starts it.
class VersionCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 1000;

    // Who asked: the check at start never opens a box, so a machine without
    // network starts quietly; a check the user asked for answers in a box.
    enum class Trigger { Startup, User };
    // What "Update Now" does.
    enum class UpdateMethod {
        DownloadPage, // opens the download page in the browser
        Updater, // starts the maker's updater program with administrator rights
    };
#ifdef Q_OS_WIN
    static constexpr UpdateMethod NativeUpdateMethod = UpdateMethod::Updater;
#else
    static constexpr UpdateMethod NativeUpdateMethod = UpdateMethod::DownloadPage;
#endif

    VersionCheck(Clock &clock, DiagnosticLog &log, UserDialogs &dialogs, Platform &platform, EditorActions &actions,
        SettingsFolder &folder, StatusLine &status, const QString &websiteBase,
        UpdateMethod updateMethod = NativeUpdateMethod, QObject *parent = nullptr);
    ~VersionCheck() override;

    QString currentVersion() const
    {
        return m_currentVersion;
    }
    QString newVersion() const
    {
        return m_newVersion;
    }
    // The Info menu's two lines.
    QString editorVersionText() const
    {
        return tr("Editor Version: ") + QLatin1Char(' ') + m_currentVersion;
    }
    QString newVersionText() const
    {
        return m_newVersionText;
    }
    // The New Version window's two lines.
    static QString headline()
    {
        return tr("A new version of the Strell X Editor is available");
    }
    QString versionsLine() const;

    // The update-message preference: read from its file at start (made with
    // "YES" when missing); the Info menu's check item changes the file only,
    // for the next start.
    bool showUpdateMessage() const
    {
        return m_showUpdateMessage;
    }
    void loadPreference();
    void setShowUpdateMessageAtNextStart(bool show);
    // The New Version window's "Don't Show This Message Again".
    void dontShowAgain(bool checked);

    // Whether the editor checks a moment after start: "YES" or "NO" in its
    // own file beside the other settings; missing means yes. The Info menu's
    // check item changes it for the next start.
    static QString startupCheckFileName()
    {
        return QStringLiteral("CheckVersionAtStartup.txt");
    }
    bool checksAtStart() const
    {
        return m_checksAtStart;
    }
    void setChecksAtStart(bool on);

    // The check a moment after start, or now.
    void scheduleCheck()
    {
        m_startTimer.start();
    }
    bool isCheckScheduled() const
    {
        return m_startTimer.isActive();
    }
    void check(Trigger trigger = Trigger::User);
    bool isChecking() const
    {
        return m_checking;
    }
    // Whether the last answer named a newer version.
    bool isNewerVersionKnown() const
    {
        return m_newerKnown;
    }

    void openSupport();
    void openWhatsNew();
    QString downloadPage() const
    {
        return m_websiteBase + QStringLiteral("/download/strellx/");
    }
    // The New Version window's "Update Now" (and the Info menu's).
    void launchUpdate();
    UpdateMethod updateMethod() const
    {
        return m_updateMethod;
    }

signals:
    void newVersionTextChanged(const QString &text);
    void newVersionWindowWanted();
    void checkFinished();

private:
    void loadStartupCheckPreference();
    void handle(const WebAnswer &answer, Trigger trigger);
    void reportFailure(const QString &message, const QString &menuText, Trigger trigger);
    void setNewVersionText(const QString &text);
    QString preferencePath() const;
    void startUpdater();

    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    Platform &m_platform;
    EditorActions &m_actions;
    SettingsFolder &m_folder;
    StatusLine &m_status;
    QString m_websiteBase;
    UpdateMethod m_updateMethod;
    std::unique_ptr<QTemporaryDir> m_updateFolder;
    ClockTimer m_startTimer;
    QString m_currentVersion;
    QString m_newVersion;
    QString m_newVersionText = tr("New version available:");
    bool m_showUpdateMessage = true;
    bool m_checksAtStart = true;
    bool m_checking = false;
    bool m_newerKnown = false;
};
