/*
 * Runs the checks before the pedal loses something. settleUnstored asks Store, Discard or Cancel
 * about unstored changes and stores within the exchange when told to. beforeOverwrite uses it for
 * uploads and then runs the backup when backups are enabled, while beforeUnlink and beforeClose
 * use it with their own consequence text. beforeClose opens its own exchange; the others run
 * within the caller's.
 */
#include "OverwriteGuard.h"

#include "backup/BackupController.h"
#include "core/DiagnosticLog.h"
#include "core/UserDialogs.h"
#include "editor/StoredSound.h"
#include "session/PedalSession.h"
#include "settings/PedalSettings.h"

// The order matches Choice, so the index the dialog returns is compared with the enum cast to int.
const QStringList OverwriteGuard::ChoiceButtons
    = { QStringLiteral("Store"), QStringLiteral("Discard"), QStringLiteral("Cancel") };

OverwriteGuard::OverwriteGuard(PedalSession &session, PedalSettings &settings, StoredSound &sound,
    BackupController &backups, UserDialogs &dialogs, DiagnosticLog &log, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_settings(settings)
    , m_sound(sound)
    , m_backupController(backups)
    , m_dialogs(dialogs)
    , m_log(log)
{
}

QString OverwriteGuard::unstoredQuestion(const QString &consequence)
{
    return QStringLiteral("The sound on the pedal has changes that are not stored on the pedal. %1\r\n"
                          "Store them on the pedal first?")
        .arg(consequence);
}

QCoro::Task<bool> OverwriteGuard::settleUnstored(Exchange &exchange, QString consequence)
{
    // Nothing is asked when asking is off, when nothing is unstored, or when there is no current
    // sound to take the parameter count from.
    if (!m_askUnstored || !m_sound.hasUnstoredChanges() || !m_sound.current())
        co_return true;
    // Index 0, Store, is the default button.
    const int choice = m_dialogs.choose(unstoredQuestion(consequence), ChoiceButtons, 0);
    if (choice == int(Choice::Cancel))
        co_return false;
    if (choice == int(Choice::Discard)) {
        m_log.printLine(QStringLiteral("changes not stored, discarded"));
        co_return true;
    }
    // The effect the changes belong to, whatever the window shows now.
    const int parameters = int(m_sound.current()->values.size());
    const bool stored = co_await m_settings.storeWithin(exchange, parameters);
    co_return stored;
}

QCoro::Task<bool> OverwriteGuard::beforeOverwrite(Exchange &exchange, Overwrite operation)
{
    // Only the two upload operations ask about unstored changes. A Cancel there stops the
    // operation before any backup is read.
    if (operation == Overwrite::Upload || operation == Overwrite::UploadToBank) {
        const bool goOn = co_await settleUnstored(exchange, QStringLiteral("Uploading an effect replaces them."));
        if (!goOn)
            co_return false;
    }
    if (!m_backups)
        co_return true;
    const bool backedUp = co_await m_backupController.backupBefore(exchange, operation);
    co_return backedUp;
}

QCoro::Task<bool> OverwriteGuard::beforeUnlink(Exchange &exchange)
{
    if (!m_session.transport().isOpen() || m_session.transport().isDeviceLost())
        co_return true;
    const bool goOn = co_await settleUnstored(
        exchange, QStringLiteral("After Unlink the pedal forgets them when it is switched off."));
    co_return goOn;
}

bool OverwriteGuard::wouldAskBeforeClose() const
{
    return m_askUnstored && m_sound.hasUnstoredChanges() && m_session.transport().isOpen()
        && !m_session.transport().isDeviceLost();
}

QCoro::Task<bool> OverwriteGuard::beforeClose()
{
    if (!wouldAskBeforeClose())
        co_return true;
    Exchange exchange = co_await m_session.begin();
    // When no exchange can be had, the editor closes without asking.
    if (!exchange)
        co_return true;
    const bool goOn = co_await settleUnstored(
        exchange, QStringLiteral("After the editor closes the pedal forgets them when it is switched off."));
    co_return goOn;
}
