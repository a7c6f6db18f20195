#pragma once

#include "core/Clock.h"

#include <QObject>
#include <QString>

class DiagnosticLog;
class EditorActions;
class Platform;
class SettingsFolder;
class UserDialogs;
struct WebAnswer;

// The editor's updates: once, a moment after start, the maker's web site is
// asked for the newest version; the Info menu shows the result, and a newer
// version opens the New Version window (unless the user asked not to be told
// at start), from which the updater starts.
class VersionCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 1000;

    VersionCheck(Clock &clock, DiagnosticLog &log, UserDialogs &dialogs, Platform &platform, EditorActions &actions,
                 SettingsFolder &folder, const QString &websiteBase, QObject *parent = nullptr);

    QString currentVersion() const { return m_currentVersion; }
    QString newVersion() const { return m_newVersion; }
    // The Info menu's two lines.
    QString editorVersionText() const { return QStringLiteral("Editor Version: ") + QLatin1Char(' ') + m_currentVersion; }
    QString newVersionText() const { return m_newVersionText; }
    // The New Version window's two lines.
    static QString headline() { return QStringLiteral("A new version of the Strell X Editor is available"); }
    QString versionsLine() const;

    // The update-message preference: read from its file at start (made with
    // "YES" when missing); the Info menu's check item changes the file only,
    // for the next start.
    bool showUpdateMessage() const { return m_showUpdateMessage; }
    void loadPreference();
    void setShowUpdateMessageAtNextStart(bool show);
    // The New Version window's "Don't Show This Message Again".
    void dontShowAgain(bool checked);

    // The check a moment after start, or now.
    void scheduleCheck() { m_startTimer.start(); }
    bool isCheckScheduled() const { return m_startTimer.isActive(); }
    void check();
    bool isChecking() const { return m_checking; }

    void openSupport();
    void openWhatsNew();
    // The New Version window's "Update Now" (and the Info menu's).
    void launchUpdate();

signals:
    void newVersionTextChanged(const QString &text);
    void newVersionWindowWanted();
    void checkFinished();

private:
    void handle(const WebAnswer &answer);
    void setNewVersionText(const QString &text);
    QString preferencePath() const;

    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    Platform &m_platform;
    EditorActions &m_actions;
    SettingsFolder &m_folder;
    QString m_websiteBase;
    ClockTimer m_startTimer;
    QString m_currentVersion;
    QString m_newVersion;
    QString m_newVersionText = QStringLiteral("New version available:");
    bool m_showUpdateMessage = true;
    bool m_checking = false;
};
