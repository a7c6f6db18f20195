#pragma once

#include "backup/BackupController.h"
#include "backup/BackupStore.h"
#include "backup/OverwriteGuard.h"
#include "browsing/EffectBrowser.h"
#include "browsing/UploadController.h"
#include "catalogue/Catalogue.h"
#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/RunLogFile.h"
#include "core/SettingsFolder.h"
#include "core/StatusLine.h"
#include "editor/EditHistory.h"
#include "editor/ParameterModel.h"
#include "editor/StoredSound.h"
#include "firmware/BootloaderEntry.h"
#include "firmware/FirmwareFlasher.h"
#include "ir/ImpulseResponseLoader.h"
#include "library/PresetLibrary.h"
#include "library/PresetLoader.h"
#include "link/LinkController.h"
#include "messages/PedalMessages.h"
#include "presets/PresetStore.h"
#include "session/PedalSession.h"
#include "settings/EepromTools.h"
#include "settings/PedalSettings.h"
#include "storedeffect/StoredEffectController.h"
#include "transport/UsbSerialTransport.h"
#include "updates/VersionCheck.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

#include <memory>
#include <vector>

class Clock;
class Platform;
class UserDialogs;

// The maker's web site; every address the editor opens or asks lies below it.
inline const QString DefaultWebsiteBase = QStringLiteral("https://www.tavrin-audio.example");

// Everything the editor is, without a window: the session with the pedal and
// one controller per subsystem, wired together. The windows show it; a
// program without windows can drive it as well.
class EditorCore : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString websiteBase = DefaultWebsiteBase;
        // The one version check a moment after start (the user may also turn
        // it off in the Info menu).
        bool checkVersionAtStart = true;
        VersionCheck::UpdateMethod updateMethod = VersionCheck::NativeUpdateMethod;
        // A backup of what the pedal holds before every operation that
        // overwrites it (its own read-back goes on the wire first).
        bool automaticBackups = true;
        // Upload, Unlink and closing ask first while the pedal plays changes
        // that are not stored on it.
        bool askAboutUnstoredChanges = true;
        // The time in the backups' names; the desktop's clock when empty.
        std::function<QDateTime()> wallClock;
    };

    EditorCore(Clock &clock, UserDialogs &dialogs, Platform &platform,
        const std::vector<std::shared_ptr<UsbBackend>> &backends, const Options &options);
    EditorCore(Clock &clock, UserDialogs &dialogs, Platform &platform,
        const std::vector<std::shared_ptr<UsbBackend>> &backends);
    ~EditorCore() override;

    // The start of a run: the attached bridges listed (unless the caller
    // lists them later with link().listDevicesAtStartup(), as the windowed
    // editor does once its window is on screen), the categories, the
    // settings folder and its files, the run's log file.
    enum class DeviceList { Now, Later };
    void start(DeviceList devices = DeviceList::Now);
    // The end of a run: whatever runs is stopped, and the pedal is told
    // Live OFF.
    void close();
    // "Save Log...": the whole run's log, from its first line, to a file the
    // user chooses. True when it was written.
    bool saveLog();

    Clock &clock() { return m_clock; }
    UserDialogs &dialogs() { return m_dialogs; }
    Platform &platform() { return m_platform; }
    QString websiteBase() const { return m_options.websiteBase; }
    RunState &state() { return m_session.state(); }

    DiagnosticLog &log() { return m_log; }
    SettingsFolder &folder() { return m_folder; }
    RunLogFile &runLog() { return m_runLog; }
    EditorActions &actions() { return m_actions; }
    UsbSerialTransport &transport() { return m_transport; }
    PedalSession &session() { return m_session; }
    Catalogue &catalogue() { return m_catalogue; }
    ParameterModel &parameters() { return m_parameters; }
    PedalMessages &messages() { return m_messages; }
    EepromTools &eeprom() { return m_eeprom; }
    PedalSettings &settings() { return m_settings; }
    ImpulseResponseLoader &impulseResponses() { return m_impulseResponses; }
    EffectBrowser &browser() { return m_browser; }
    UploadController &upload() { return m_upload; }
    StatusLine &statusLine() { return m_statusLine; }
    StoredEffectController &storedEffect() { return m_storedEffect; }
    LinkController &link() { return m_link; }
    PresetStore &presets() { return m_presets; }
    BootloaderEntry &bootloaderEntry() { return m_bootloaderEntry; }
    FirmwareFlasher &flasher() { return m_flasher; }
    VersionCheck &versionCheck() { return m_versionCheck; }
    BackupStore &backupStore() { return m_backupStore; }
    StoredSound &sound() { return m_sound; }
    EditHistory &history() { return m_history; }
    BackupController &backups() { return m_backups; }
    OverwriteGuard &guard() { return m_guard; }
    PresetLoader &presetLoader() { return m_presetLoader; }
    PresetLibrary &library() { return m_library; }

private:
    Clock &m_clock;
    UserDialogs &m_dialogs;
    Platform &m_platform;
    Options m_options;

    DiagnosticLog m_log;
    SettingsFolder m_folder;
    RunLogFile m_runLog;
    EditorActions m_actions;
    // Before the controllers, which all may write it.
    StatusLine m_statusLine;
    UsbSerialTransport m_transport;
    PedalSession m_session;
    Catalogue m_catalogue;
    ParameterModel m_parameters;
    PedalMessages m_messages;
    EepromTools m_eeprom;
    PedalSettings m_settings;
    ImpulseResponseLoader m_impulseResponses;
    EffectBrowser m_browser;
    UploadController m_upload;
    StoredEffectController m_storedEffect;
    LinkController m_link;
    PresetStore m_presets;
    BootloaderEntry m_bootloaderEntry;
    FirmwareFlasher m_flasher;
    VersionCheck m_versionCheck;
    BackupStore m_backupStore;
    StoredSound m_sound;
    EditHistory m_history;
    BackupController m_backups;
    OverwriteGuard m_guard;
    PresetLoader m_presetLoader;
    PresetLibrary m_library;
};
