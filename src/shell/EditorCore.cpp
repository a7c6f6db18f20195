/*
 * Builds every subsystem of the editor as a member and wires them together: the pedal's own
 * messages go to the controllers that show them, the overwrite and unlink hooks go to the guard as
 * Options allow, and the link's identify step goes to the stored-effect controller. A run goes
 * start, then the work, then close; close and the destructor both shut the session down first.
 */
#include "EditorCore.h"

#include "core/Clock.h"
#include "core/UserDialogs.h"

#include "protocol/PedalCommands.h"
#include <QFileInfo>

// Delegates with default Options: the version check at start, automatic backups and the
// unstored-changes question are all on.
EditorCore::EditorCore(
    Clock &clock, UserDialogs &dialogs, Platform &platform, const std::vector<std::shared_ptr<UsbBackend>> &backends)
    : EditorCore(clock, dialogs, platform, backends, Options())
{
}

// Members are built in the header's declaration order, not in this list's order. Each reference
// handed to a controller names a member declared above it, so moving a declaration can pass an
// object not yet built.
EditorCore::EditorCore(Clock &clock, UserDialogs &dialogs, Platform &platform,
    const std::vector<std::shared_ptr<UsbBackend>> &backends, const Options &options)
    : m_clock(clock)
    , m_dialogs(dialogs)
    , m_platform(platform)
    , m_options(options)
    , m_folder(platform)
    , m_runLog(m_log)
    , m_transport(&dialogs)
    , m_session(m_transport, clock)
    , m_catalogue(m_log, dialogs)
    , m_parameters(m_session, m_catalogue, m_log, dialogs, m_actions, m_statusLine)
    , m_messages(m_session, m_log, dialogs)
    , m_eeprom(m_session, m_log)
    , m_settings(m_session, m_parameters, m_eeprom, m_log, dialogs, m_actions, m_folder, m_statusLine)
    , m_impulseResponses(m_session.state(), m_catalogue, m_log, dialogs, platform, m_folder)
    , m_browser(m_session, m_catalogue, m_parameters, m_settings, m_impulseResponses, m_log, dialogs, m_actions)
    , m_upload(m_session, m_catalogue, m_settings, m_impulseResponses, m_log, dialogs, m_statusLine)
    , m_storedEffect(
          m_session, m_catalogue, m_parameters, m_browser, m_settings, m_log, dialogs, m_actions, m_statusLine)
    , m_link(m_session, m_settings, m_parameters, m_log, dialogs, m_actions, m_statusLine)
    , m_presets(m_session, m_parameters, m_settings, m_log, dialogs, m_actions, m_folder)
    , m_bootloaderEntry(m_session, m_link, m_parameters, m_log, dialogs, m_actions)
    , m_flasher(m_session, m_bootloaderEntry, m_parameters, m_log, dialogs, m_actions)
    , m_versionCheck(
          clock, m_log, dialogs, platform, m_actions, m_folder, m_statusLine, options.websiteBase, options.updateMethod)
    , m_backupStore(m_folder, m_log)
    , m_sound(m_session, m_parameters, m_settings, m_messages, m_upload, m_statusLine, m_log)
    , m_history(m_session, m_parameters, m_settings, m_messages, m_sound)
    , m_backups(m_session, m_catalogue, m_settings, m_sound, m_backupStore, m_log, dialogs)
    , m_guard(m_session, m_settings, m_sound, m_backups, dialogs, m_log)
    , m_presetLoader(
          m_session, m_catalogue, m_parameters, m_presets, m_upload, m_storedEffect, m_settings, dialogs, m_log)
    , m_library(m_folder, m_backupStore, m_catalogue, m_presetLoader, dialogs, m_log)
{
    for (const auto &backend : backends)
        m_transport.addBackend(backend);

    // What the pedal sends on its own.
    connect(&m_messages, &PedalMessages::bankReported, &m_settings, &PedalSettings::showPedalBank);
    connect(
        &m_messages, &PedalMessages::effectReported, &m_storedEffect, &StoredEffectController::showEffectFromPedalList);
    // An upload counts as confirmed only when the pedal reports it done, and the automatic
    // settings request follows.
    connect(&m_messages, &PedalMessages::uploadCompleted, this, [this] {
        m_upload.confirmed();
        m_settings.scheduleAutomaticRequest();
    });
    connect(&m_messages, &PedalMessages::controlChanged, &m_parameters, &ParameterModel::applyControlChange);

    // Choosing FX bank mode starts the selection afresh.
    connect(&m_settings, &PedalSettings::bankModeChosen, this, [this] {
        // The open parameter set and the browser's selection are dropped together, so neither
        // keeps the effect chosen before.
        m_parameters.close();
        m_browser.clearSelection();
    });

    // The flashed pedal restarts: its link is let go and offered again.
    connect(&m_flasher, &FirmwareFlasher::pedalRestarting, &m_link, &LinkController::letGoAfterFirmwareUpgrade);

    // A link in normal mode asks which effect the pedal holds.
    m_link.setIdentify([this](Exchange &exchange) { return m_storedEffect.identify(exchange); });

    // Nothing the pedal holds is lost unasked: a backup before every
    // operation that overwrites it, and a question before changes that are
    // not stored go. Each hook runs inside the operation's own exchange.
    if (options.wallClock)
        m_backupStore.setWallClock(options.wallClock);
    m_guard.setBackupsEnabled(options.automaticBackups);
    m_guard.setAskAboutUnstoredChanges(options.askAboutUnstoredChanges);
    // One hook for every overwriting operation; it runs the guard's check inside the caller's
    // exchange and returns the guard's verdict.
    const OverwriteHook hook
        = [this](Exchange &exchange, Overwrite operation) { return m_guard.beforeOverwrite(exchange, operation); };
    // Upload gets the hook if either option is on; presets, settings and bootloader entry get it
    // only with automatic backups; unlink gets its question only with askAboutUnstoredChanges.
    if (options.automaticBackups || options.askAboutUnstoredChanges)
        m_upload.setOverwriteHook(hook);
    if (options.automaticBackups) {
        m_presets.setOverwriteHook(hook);
        m_settings.setOverwriteHook(hook);
        m_bootloaderEntry.setOverwriteHook(hook);
    }
    if (options.askAboutUnstoredChanges)
        m_link.setBeforeUnlink([this](Exchange &exchange) { return m_guard.beforeUnlink(exchange); });
}

// Members are destroyed in reverse order after this body, so the session is shut down while all of
// them still exist.
EditorCore::~EditorCore()
{
    // Whatever still waits ends now, while everything it uses still exists.
    m_session.shutdown();
}

// The order matters: the folder must exist before the run's log opens in its log folder, and the
// version preference must be loaded before checksAtStart is asked.
void EditorCore::start(DeviceList devices)
{
    m_transport.setShowErrors(false);
    if (devices == DeviceList::Now)
        m_link.listDevicesAtStartup();
    m_transport.setLineSettings(UsbSerialTransport::LineMode::Normal);
    state().setFirmwareUpgradeMode(false);
    state().setStoredEffectSelected(false);
    for (EditorActions::Action a : { EditorActions::Request, EditorActions::Assign, EditorActions::StoreSettings,
             EditorActions::Upload, EditorActions::GetStoredEffect })
        m_actions.disable(a);
    m_browser.createCategories();
    m_folder.create(m_dialogs);

    // Lines logged before the file opened are handed to it, so the file holds the run from its
    // first line; if it cannot open, the failure is logged instead.
    QStringList earlier;
    for (const DiagnosticLog::Line &line : m_log.startupLines())
        earlier << line.text;
    if (!m_runLog.open(m_folder.logFolder(), earlier))
        m_log.printLine(QStringLiteral("the run's log file cannot be written: ") + m_runLog.errorString());

    m_versionCheck.loadPreference();
    if (m_options.checkVersionAtStart && m_versionCheck.checksAtStart())
        m_versionCheck.scheduleCheck();
    m_settings.loadMode();
    m_backupStore.loadSetting();
    state().setRequiredFirmwareVersion(4);
}

// The session is shut down before Live OFF is written, and the command goes straight to the
// transport rather than through an exchange.
void EditorCore::close()
{
    // An operation still under way is given up; the pedal must not be left
    // playing its live settings.
    m_session.shutdown();
    m_settings.showLive(false);
    m_transport.write(PedalCommands::live(false).bytes);
}

// The dialog opens in the product folder with the run log's own file name. An empty path means the
// user cancelled, and nothing is written.
bool EditorCore::saveLog()
{
    const QString path = m_dialogs.saveFile(tr("Save Log"), tr("Log files (*.log);;All files (*)"),
        m_folder.productFolder(), QFileInfo(m_runLog.fileName()).fileName(), QStringLiteral("log"));
    if (path.isEmpty())
        return false;
    // saveCopy reports a failure as a non-empty message, which is shown to the user; a success is
    // logged and put on the status line.
    const QString error = m_runLog.saveCopy(path);
    if (!error.isEmpty()) {
        m_dialogs.information(tr("The log could not be saved: %1").arg(error));
        return false;
    }
    m_log.printLine(QStringLiteral("log saved to ") + path);
    m_statusLine.setText(tr("Status: log saved"));
    return true;
}
