#pragma once

#include "protocol/PedalEventReader.h"
#include "shell/AppContext.h"

#include "shell/ui/ToggleSwitch.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

class ToggleSwitch;
class TformFirmwareUpgrade;
class TformPrint;
class TformFXParameters;
class tformFXInfo;
class TformImpulseResponse;
class TformNewVersionMsg;

// The other six windows, set once they have been created.
struct EditorWindows
{
    TformFirmwareUpgrade *firmwareUpgrade = nullptr;
    TformPrint *print = nullptr;
    TformFXParameters *fxParameters = nullptr;
    tformFXInfo *fxInfo = nullptr;
    TformImpulseResponse *impulseResponse = nullptr;
    TformNewVersionMsg *newVersionMsg = nullptr;
};

// The main window: owns the state of a run, the menu bar and the buttons from
// which every pedal operation starts. Its handlers are grouped by subsystem in
// separate source files (link, protocol, catalogue, presets, firmware,
// updates, looks).
class TformMain : public QWidget
{
    Q_OBJECT
public:
    explicit TformMain(AppContext &ctx, QWidget *parent = nullptr);
    ~TformMain() override;

    void setWindows(const EditorWindows &windows) { m_windows = windows; }
    const EditorWindows &windows() const { return m_windows; }
    AppContext &context() { return m_ctx; }
    RunState &state() { return m_ctx.state; }

    // --- start, close, keys, editor objects
    void FormCreate();
    void FormClose();
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers, bool &consumed);
    void EnableEditorObjects(bool status);
    void CreateSettingsFolder(const QString &maker);
    void CreateSettingsSubfolder(const QString &maker, const QString &product);
    void LoadStartupSettings();
    QString settingsFolder() const;
    QString makerFolder() const;
    QString presetFolder() const;

    // --- discovery and link
    void ListDevicesAtStartup();
    void menuScanClick();
    void ScanAndLink();
    void Link();
    bool LinkBySerialNumber();
    void menuDisconnectClick();
    // The bootloader handshake: parity even, 7F, expect "79". True on "79".
    bool bootloaderHandshake();

    // --- unsolicited pedal events
    void Timer_USB_readTimer();
    void ReadPedalEvents();
    void ShowPedalBank(int bank);
    void ShowEffectFromPedalList(int effectNumber);
    void ApplyPedalControlChange(const QByteArray &message);
    // Splits the pedal's own messages; keeps a message cut off between reads.
    PedalEventReader pedalEventReader;
    // A tick that shows a message box must not be entered again by the ticks
    // the box's event loop runs.
    bool pedalEventTickRunning = false;
    // Ticks in a row that found nothing queued (the timer slows down while
    // the pedal is quiet).
    int quietReadTicks = 0;
    // Stops the read timer for an exchange that waits for an answer or
    // empties the receive queue; a message half read so far is dropped.
    void stopPedalEvents();

    // --- pedal settings commands
    void swLiveSwitch();
    void SendLiveMode(bool on);
    void CreateMidiChannelMenu();
    void menuMIDIchannelsClickItem(QAction *item);
    void ShowMidiChannel();
    void menuModePresetClick();
    void menuModeBankClick();
    void SetBankMode();
    void SetPresetMode();
    void btnStoreSettingsOnPedalClick();
    void menuEraseSettingsClick();
    void btnRequestClick();
    void doAutomaticRequest();
    bool RequestSettings();
    void TimerAutoRequestTimer();

    // --- catalogue browsing, upload, stored effect
    void create_categories();
    void categoryClick(int category);
    // The seven category items' click handlers, in list order.
    void lstGainClick() { categoryClick(0); }
    void lstModulationClick() { categoryClick(1); }
    void lstSynthesisClick() { categoryClick(2); }
    void lstFilterClick() { categoryClick(3); }
    void lstDynamicClick() { categoryClick(4); }
    void lstIRClick() { categoryClick(5); }
    void lstOtherClick() { categoryClick(6); }
    void get_effects_name();
    void move_up_or_down(int key);
    void effetto_cliccato(QListWidgetItem *Item);
    void btnUploadClick();
    // No "Upload complete" within the limit after an upload.
    void uploadNotConfirmed();
    QTimer *uploadWatchdog = nullptr;
    void btnOpenEffectClick();
    void getEffectFromPedal();
    bool checkEffectReply(const QByteArray &reply);
    bool getEffectNameFromList();
    enum class ShowVariant { Identification, PedalEvent };
    void showStoredEffect(ShowVariant variant);
    bool search_effect_name(int catNumber);
    // Closes, places, captions, shows and sizes the parameter window.
    bool showParameterWindow(const QString &caption);
    void btnGetFXInfoClick();

    // --- presets and impulse responses
    void menuSaveConfigurationClick();
    void menuLoadConfigurationClick();
    void menuLoadIRClick();
    // Save dialog in the preset folder; writes the bytes whole or not at all.
    // True when the file was written.
    bool SaveTextWithDialog(const QByteArray &TextContent, const QString &NameOfFile);
    // Open dialog in the preset folder; the file's bytes, nullopt when the
    // dialog was cancelled or the file could not be read (the user was told).
    std::optional<QByteArray> LoadTextWithDialog();

    // --- firmware upgrade
    void menuFirmwareUpgradeModeClick();
    void menuStartFirmwareUpgradeClick();
    void chkFirmwareUpgradeModeChange();
    void StartFirmwareUpgrade();

    // --- version check and looks
    void checkmostrecentversiononwebsite();
    void OpenURL(const QString &AURL);
    void menuSupportClick();
    void menuShowUpdateMsgClick();
    void menuUpdateNowClick();
    void BuildLookMenu();
    void menuLookClickItem(QAction *Sender);
    void LoadSavedStyle();
    bool applyStyle(int n);

    // --- controls (names as the user guide and the log know them)
    QMenuBar *MenuBar1 = nullptr;
    QLabel *lblDeviceName = nullptr;
    QPushButton *btnUpload = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *btnOpenEffect = nullptr;
    QPushButton *btnRequest = nullptr;
    QPushButton *btnAssign = nullptr;
    QPushButton *btnStoreSettingsOnPedal = nullptr;
    QGroupBox *lblBankNum = nullptr;
    QRadioButton *rdbtnBank1 = nullptr;
    QRadioButton *rdbtnBank2 = nullptr;
    QRadioButton *rdbtnBank3 = nullptr;
    QGroupBox *lblLive = nullptr;
    ToggleSwitch *swLive = nullptr;
    QListWidget *lstCategory = nullptr;
    QListWidget *lstEffects = nullptr;
    QPushButton *btnGetFXInfo = nullptr;
    QLabel *lblFirmwareVersion = nullptr;
    QCheckBox *chkFirmwareUpgradeMode = nullptr;
    QTimer *Timer_USB_read = nullptr;
    QTimer *TimerAutoRequest = nullptr;
    QTimer *TimerCheckWebVersion = nullptr;

    QMenu *menuFile = nullptr;
    QAction *menuLoadConfiguration = nullptr;
    QAction *menuSaveConfiguration = nullptr;
    QAction *menuLoadIR = nullptr;
    QMenu *menuConnection = nullptr;
    QAction *menuScan = nullptr;
    QAction *menuDisconnect = nullptr;
    QMenu *menuSettings = nullptr;
    QMenu *menuLook = nullptr;
    QMenu *menuMIDI = nullptr;
    QMenu *menuMIDIchannel = nullptr;
    QMenu *menuMode = nullptr;
    QAction *menuModePreset = nullptr;
    QAction *menuModeBank = nullptr;
    QMenu *menuFirmwareUpgrade = nullptr;
    QAction *menuFirmwareUpgradeMode = nullptr;
    QAction *menuStartFirmwareUpgrade = nullptr;
    QAction *menuEraseSettings = nullptr;
    QMenu *menuInfo = nullptr;
    QAction *menuSupport = nullptr;
    QAction *menuAppVersion = nullptr;
    QAction *menuFirmwareVersion = nullptr;
    QAction *menuNewAppVersion = nullptr;
    QAction *menuSerialNumber = nullptr;
    QAction *menuUpdateNow = nullptr;
    QAction *menuShowUpdateMsg = nullptr;

    std::array<QAction *, 17> midiChannelItems{};
    std::array<QListWidgetItem *, 7> categoryItems{};
    std::array<QAction *, 8> lookMenuItems{};

    // --- state of this window's module
    QString linkedSerialNumber;
    QString bankCode;
    QString currentAppVersion;
    QString newAppVersion;
    bool showUpdateMessage = true;
    int appliedStyle = -1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void writeSettingsFile(const QString &path, const QByteArray &content);

    AppContext &m_ctx;
    EditorWindows m_windows;
};
