/*
 * Builds the fixed-size main window: controls and menus at fixed pixel positions, the timers, and
 * the connections from each control to its handler method. The constructor only creates widgets;
 * FormCreate must run afterwards to list devices, fill the categories, create the settings
 * folders, read the startup settings, build the look and MIDI channel menus and start the version
 * check. An application-wide event filter sends Ctrl+Shift+P from any widget of this window to
 * FormKeyDown and takes over Up/Down in the effects list. Settings files live in a product
 * subfolder of a maker folder under the documents folder and are written through
 * writeSettingsFile. EnableEditorObjects switches the pedal-dependent controls together.
 */
#include "TformMain.h"

#include "ToggleSwitch.h"
#include "TformPrint.h"
#include "editor/ui/TformFXParameters.h"
#include "link/D2XXUnit.h"
#include "protocol/WaitLimits.h"
#include "shell/DiagnosticLog.h"
#include "shell/Platform.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"
#include "updates/AppVersion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTimer>

namespace {

// One font object is copied to every control built in buildControls; the family list falls back in
// order when the first family is missing.
QFont controlFont()
{
    // Arial 11, or its metric twin where Arial is not installed.
    // (the size is in device-independent pixels, as the design gives it).
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(12);
    return f;
}

// Returns the same pointer with its own type, so creating, placing and storing a control fit in
// one expression.
template <typename W>
W *place(W *w, int x, int y, int width, int height)
{
    w->setGeometry(x, y, width, height);
    return w;
}

} // namespace

TformMain::TformMain(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TformMain"));
    setWindowTitle(QStringLiteral("Strell X Editor"));
    // No maximize button is offered, and with setFixedSize below the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(400, 392);
    buildControls();
    buildMenus();
    // Installed on the application, the filter sees key presses of every object; eventFilter
    // narrows them to widgets of this window. The destructor removes it so that no event reaches a
    // destroyed window.
    qApp->installEventFilter(this);
}

TformMain::~TformMain()
{
    qApp->removeEventFilter(this);
}

void TformMain::buildControls()
{
    const QFont font = controlFont();
    // The lambdas capture the font by reference and are used only while buildControls runs.
    auto button = [&](const char *name, const QString &text, int x, int y, int w, int h) {
        auto *b = place(new QPushButton(text, this), x, y, w, h);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(font);
        return b;
    };
    auto label = [&](const char *name, const QString &text, int x, int y, int w, int h) {
        auto *l = place(new QLabel(text, this), x, y, w, h);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(font);
        return l;
    };

    lblDeviceName = label("lblDeviceName", QStringLiteral("Device Name: "), 9, 39, 174, 17);
    btnUpload = button("btnUpload", QStringLiteral("Upload Selected Effect"), 7, 70, 168, 36);
    lblStatus = label("lblStatus", QStringLiteral("Status: "), 7, 105, 174, 17);
    btnOpenEffect = button("btnOpenEffect", QStringLiteral("Get FX Stored on Pedal"), 8, 132, 168, 25);
    btnRequest = button("btnRequest", QStringLiteral("Request Settings from Pedal"), 8, 165, 169, 25);
    btnAssign = button("btnAssign", QStringLiteral("Assign"), 9, 198, 168, 25);
    btnStoreSettingsOnPedal = button("btnStoreSettingsOnPedal", QStringLiteral("Store Settings On Pedal"), 9, 231, 169, 25);

    // A container label: the radio buttons inside are enabled only while it is.
    lblBankNum = place(new QGroupBox(QStringLiteral("FX Bank"), this), 9, 264, 110, 84);
    lblBankNum->setObjectName(QStringLiteral("lblBankNum"));
    lblBankNum->setFlat(true);
    lblBankNum->setFont(font);
    // Children of the group box: their positions are relative to it, and disabling the box
    // (LoadStartupSettings, EnableEditorObjects) disables all three.
    rdbtnBank1 = place(new QRadioButton(QStringLiteral("Bank I"), lblBankNum), 0, 16, 100, 20);
    rdbtnBank2 = place(new QRadioButton(QStringLiteral("Bank II"), lblBankNum), 0, 38, 100, 20);
    rdbtnBank3 = place(new QRadioButton(QStringLiteral("Bank III"), lblBankNum), 0, 60, 100, 20);
    rdbtnBank1->setObjectName(QStringLiteral("rdbtnBank1"));
    rdbtnBank2->setObjectName(QStringLiteral("rdbtnBank2"));
    rdbtnBank3->setObjectName(QStringLiteral("rdbtnBank3"));
    for (QRadioButton *r : {rdbtnBank1, rdbtnBank2, rdbtnBank3})
        r->setFont(font);

    lblLive = place(new QGroupBox(QStringLiteral("Live OFF"), this), 128, 269, 60, 40);
    lblLive->setObjectName(QStringLiteral("lblLive"));
    lblLive->setFlat(true);
    lblLive->setFont(font);
    lblLive->setEnabled(false);
    swLive = place(new ToggleSwitch(lblLive), 1, 16, 48, 22);
    swLive->setObjectName(QStringLiteral("swLive"));
    // QAbstractButton::toggled is also emitted when code changes the switch with setChecked, so
    // swLiveSwitch runs for those changes too.
    connect(swLive, &QAbstractButton::toggled, this, &TformMain::swLiveSwitch);

    lstCategory = place(new QListWidget(this), 191, 28, 200, 137);
    lstCategory->setObjectName(QStringLiteral("lstCategory"));
    lstEffects = place(new QListWidget(this), 191, 173, 200, 211);
    lstEffects->setObjectName(QStringLiteral("lstEffects"));
    // Key presses on the effects list go through eventFilter, where Up/Down are replaced by
    // move_up_or_down.
    lstEffects->installEventFilter(this);

    btnGetFXInfo = button("btnGetFXInfo", QStringLiteral("?"), 158, 361, 25, 23);
    btnGetFXInfo->setCursor(Qt::WhatsThisCursor);
    btnGetFXInfo->setEnabled(false);

    // Not shown: the firmware label and the firmware-upgrade check box.
    lblFirmwareVersion = label("lblFirmwareVersion", QString(), 9, 320, 100, 17);
    lblFirmwareVersion->hide();
    // The check box is never placed or shown; its handler still runs whenever code changes its
    // checked state.
    chkFirmwareUpgradeMode = new QCheckBox(QStringLiteral("Firmware Upgrade Mode"), this);
    chkFirmwareUpgradeMode->setObjectName(QStringLiteral("chkFirmwareUpgradeMode"));
    chkFirmwareUpgradeMode->hide();
    connect(chkFirmwareUpgradeMode, &QCheckBox::toggled, this, &TformMain::chkFirmwareUpgradeModeChange);

    // The pedal buttons stay disabled until EnableEditorObjects turns them on.
    for (QPushButton *b : {btnUpload, btnOpenEffect, btnRequest, btnAssign, btnStoreSettingsOnPedal})
        b->setEnabled(false);

    connect(btnUpload, &QPushButton::clicked, this, &TformMain::btnUploadClick);
    connect(btnOpenEffect, &QPushButton::clicked, this, &TformMain::btnOpenEffectClick);
    connect(btnRequest, &QPushButton::clicked, this, &TformMain::btnRequestClick);
    connect(btnStoreSettingsOnPedal, &QPushButton::clicked, this, &TformMain::btnStoreSettingsOnPedalClick);
    connect(btnGetFXInfo, &QPushButton::clicked, this, &TformMain::btnGetFXInfoClick);
    // itemClicked is emitted only for mouse clicks, not for selection moved by keys.
    connect(lstEffects, &QListWidget::itemClicked, this, &TformMain::effetto_cliccato);
    // The clicked item's index in categoryItems picks the handler, so the table order must match
    // the order of categoryItems; for example the item at index 5 calls lstIRClick, which calls
    // categoryClick(5). An item not found in the array is ignored.
    connect(lstCategory, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        using Handler = void (TformMain::*)();
        static constexpr Handler handlers[] = {&TformMain::lstGainClick,      &TformMain::lstModulationClick,
                                               &TformMain::lstSynthesisClick, &TformMain::lstFilterClick,
                                               &TformMain::lstDynamicClick,   &TformMain::lstIRClick,
                                               &TformMain::lstOtherClick};
        const auto it = std::find(categoryItems.begin(), categoryItems.end(), item);
        if (it != categoryItems.end())
            (this->*handlers[it - categoryItems.begin()])();
    });

    // Created stopped; a 1 ms interval makes the read handler run on nearly every pass of the
    // event loop once started.
    Timer_USB_read = new QTimer(this);
    Timer_USB_read->setObjectName(QStringLiteral("Timer_USB_read"));
    Timer_USB_read->setInterval(1);
    connect(Timer_USB_read, &QTimer::timeout, this, &TformMain::Timer_USB_readTimer);
    // Single-shot: each start fires TimerAutoRequestTimer once, 2 s later, and a new start before
    // then pushes it back.
    TimerAutoRequest = new QTimer(this);
    TimerAutoRequest->setObjectName(QStringLiteral("TimerAutoRequest"));
    TimerAutoRequest->setInterval(2000);
    TimerAutoRequest->setSingleShot(true);
    connect(TimerAutoRequest, &QTimer::timeout, this, &TformMain::TimerAutoRequestTimer);
    // Single-shot: once started, uploadNotConfirmed runs after WaitLimits::UploadCompleteMs unless
    // the timer is stopped first.
    uploadWatchdog = new QTimer(this);
    uploadWatchdog->setSingleShot(true);
    uploadWatchdog->setInterval(WaitLimits::UploadCompleteMs);
    connect(uploadWatchdog, &QTimer::timeout, this, &TformMain::uploadNotConfirmed);
    // Started by FormCreate, so the web check runs one second later from the event loop, not
    // during startup.
    TimerCheckWebVersion = new QTimer(this);
    TimerCheckWebVersion->setObjectName(QStringLiteral("TimerCheckWebVersion"));
    TimerCheckWebVersion->setInterval(1000);
    TimerCheckWebVersion->setSingleShot(true);
    connect(TimerCheckWebVersion, &QTimer::timeout, this, &TformMain::checkmostrecentversiononwebsite);
}

void TformMain::buildMenus()
{
    // A plain QWidget has no menu bar slot, so the bar is placed by hand over the top 24 pixels
    // and the controls start below it.
    MenuBar1 = place(new QMenuBar(this), 0, 0, 400, 24);
    MenuBar1->setObjectName(QStringLiteral("MenuBar1"));
    MenuBar1->setFixedSize(400, 24); // the looks must not shrink it
    // Items created disabled here (configuration, IR) are turned on by EnableEditorObjects.
    auto item = [](QMenu *menu, const char *name, const QString &text, bool enabled) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        return a;
    };

    menuFile = MenuBar1->addMenu(QStringLiteral("File"));
    menuLoadConfiguration = item(menuFile, "menuLoadConfiguration", QStringLiteral("Load Configuration"), false);
    menuSaveConfiguration = item(menuFile, "menuSaveConfiguration", QStringLiteral("Save Configuration"), false);
    menuLoadIR = item(menuFile, "menuLoadIR", QStringLiteral("Load IR"), false);

    menuConnection = MenuBar1->addMenu(QStringLiteral("Connection"));
    menuScan = item(menuConnection, "menuScan", QStringLiteral("Scan and Link"), true);
    menuDisconnect = item(menuConnection, "menuDisconnect", QStringLiteral("Unlink"), false);

    menuSettings = MenuBar1->addMenu(QStringLiteral("Settings"));
    menuLook = menuSettings->addMenu(QStringLiteral("Look"));
    menuLook->setObjectName(QStringLiteral("menuLook"));
    menuMIDI = menuSettings->addMenu(QStringLiteral("MIDI"));
    menuMIDI->setObjectName(QStringLiteral("menuMIDI"));
    // The MIDI and Mode menus start disabled; EnableEditorObjects switches them with the other
    // pedal controls.
    menuMIDI->setEnabled(false);
    menuMIDIchannel = menuMIDI->addMenu(QStringLiteral("Channel"));
    menuMIDIchannel->setObjectName(QStringLiteral("menuMIDIchannel"));
    menuMode = menuSettings->addMenu(QStringLiteral("Mode"));
    menuMode->setObjectName(QStringLiteral("menuMode"));
    menuMode->setEnabled(false);
    menuModePreset = item(menuMode, "menuModePreset", QStringLiteral("Preset Mode"), true);
    menuModeBank = item(menuMode, "menuModeBank", QStringLiteral("FX Bank Mode"), true);
    // The two items are checkable but not grouped, so only code keeps one of them checked
    // (LoadStartupSettings sets both each time).
    menuModePreset->setCheckable(true);
    menuModeBank->setCheckable(true);

    menuFirmwareUpgrade = MenuBar1->addMenu(QStringLiteral("Firmware Upgrade"));
    menuFirmwareUpgrade->setObjectName(QStringLiteral("menuFirmwareUpgrade"));
    menuFirmwareUpgradeMode = item(menuFirmwareUpgrade, "menuFirmwareUpgradeMode", QStringLiteral("Upgrade Mode"), true);
    menuFirmwareUpgradeMode->setCheckable(true);
    menuStartFirmwareUpgrade = item(menuFirmwareUpgrade, "menuStartFirmwareUpgrade", QStringLiteral("Start Firmware Upgrade"), false);
    // Hidden and disabled; the menu offers only the mode toggle and Erase Settings.
    menuStartFirmwareUpgrade->setVisible(false);
    menuEraseSettings = item(menuFirmwareUpgrade, "menuEraseSettings", QStringLiteral("Erase Settings"), true);

    menuInfo = MenuBar1->addMenu(QStringLiteral("Info"));
    menuSupport = item(menuInfo, "menuSupport", QStringLiteral("Support"), true);
    // These disabled items serve as text lines; FormCreate rewrites the editor version line with
    // the running version.
    menuAppVersion = item(menuInfo, "menuAppVersion", QStringLiteral("Editor Version: "), false);
    menuFirmwareVersion = item(menuInfo, "menuFirmwareVersion", QStringLiteral("Firmware Version:"), false);
    menuNewAppVersion = item(menuInfo, "menuNewAppVersion", QStringLiteral("New version available:"), false);
    menuSerialNumber = item(menuInfo, "menuSerialNumber", QStringLiteral("Device Serial: "), true);
    menuUpdateNow = item(menuInfo, "menuUpdateNow", QStringLiteral("Update Now"), true);
    menuShowUpdateMsg = item(menuInfo, "menuShowUpdateMsg", QStringLiteral("Show Update Message"), true);
    menuShowUpdateMsg->setCheckable(true);

    connect(menuLoadConfiguration, &QAction::triggered, this, &TformMain::menuLoadConfigurationClick);
    connect(menuSaveConfiguration, &QAction::triggered, this, &TformMain::menuSaveConfigurationClick);
    connect(menuLoadIR, &QAction::triggered, this, &TformMain::menuLoadIRClick);
    connect(menuScan, &QAction::triggered, this, &TformMain::menuScanClick);
    connect(menuDisconnect, &QAction::triggered, this, &TformMain::menuDisconnectClick);
    connect(menuModePreset, &QAction::triggered, this, &TformMain::menuModePresetClick);
    connect(menuModeBank, &QAction::triggered, this, &TformMain::menuModeBankClick);
    connect(menuFirmwareUpgradeMode, &QAction::triggered, this, &TformMain::menuFirmwareUpgradeModeClick);
    connect(menuStartFirmwareUpgrade, &QAction::triggered, this, &TformMain::menuStartFirmwareUpgradeClick);
    connect(menuEraseSettings, &QAction::triggered, this, &TformMain::menuEraseSettingsClick);
    connect(menuSupport, &QAction::triggered, this, &TformMain::menuSupportClick);
    connect(menuUpdateNow, &QAction::triggered, this, &TformMain::menuUpdateNowClick);
    connect(menuShowUpdateMsg, &QAction::triggered, this, &TformMain::menuShowUpdateMsgClick);
}

// These three only build paths from the documents folder; none creates a folder.
QString TformMain::makerFolder() const
{
    return QDir(m_ctx.platform.documentsFolder()).filePath(QStringLiteral("Tavrin"));
}

QString TformMain::settingsFolder() const
{
    return QDir(makerFolder()).filePath(QStringLiteral("Strell X"));
}

QString TformMain::presetFolder() const
{
    return QDir(settingsFolder()).filePath(QStringLiteral("Preset"));
}

// Folders are created before LoadStartupSettings, which writes default files into them, and
// showUpdateMessage is read before the menu check mark is set from it.
void TformMain::FormCreate()
{
    // Transport errors are set not to be shown before the device list is taken at startup.
    m_ctx.transport.showTransportErrors = false;
    ListDevicesAtStartup();
    m_ctx.transport.SetLineSettings(D2XXUnit::LineMode::Normal);
    m_ctx.state.firmwareUpgradeMode = false;
    m_ctx.state.storedEffectSelected = false;
    for (QPushButton *b : {btnRequest, btnAssign, btnStoreSettingsOnPedal, btnUpload, btnOpenEffect})
        b->setEnabled(false);
    create_categories();
    TimerCheckWebVersion->start();
    currentAppVersion = AppVersion::currentVersionText();
    menuAppVersion->setText(QStringLiteral("Editor Version: ") + QLatin1Char(' ') + currentAppVersion);
    CreateSettingsFolder(QStringLiteral("Tavrin"));
    CreateSettingsSubfolder(QStringLiteral("Tavrin"), QStringLiteral("Strell X"));
    LoadStartupSettings();
    menuShowUpdateMsg->setChecked(showUpdateMessage);
    BuildLookMenu();
    LoadSavedStyle();
    CreateMidiChannelMenu();
    m_ctx.state.requiredFirmwareVersion = 4;
}

// QDir::mkpath succeeds when the folder already exists, so the message appears only when creation
// really fails.
void TformMain::CreateSettingsFolder(const QString &maker)
{
    const QString path = QDir(m_ctx.platform.documentsFolder()).filePath(maker);
    if (!QDir().mkpath(path))
        m_ctx.dialogs.information(QStringLiteral("Error creating folder: ") + QStringLiteral("cannot create ") + path);
}

void TformMain::CreateSettingsSubfolder(const QString &maker, const QString &product)
{
    // The same path as settingsFolder() when called with the names FormCreate passes.
    const QString path = QDir(QDir(m_ctx.platform.documentsFolder()).filePath(maker)).filePath(product);
    if (!QDir().mkpath(path))
        m_ctx.dialogs.information(QStringLiteral("Error creating subfolder: ") + QStringLiteral("cannot create ") + path);
}

// On failure the error is only logged; QSaveFile discards its temporary file, so the old settings
// file, if any, remains.
void TformMain::writeSettingsFile(const QString &path, const QByteArray &content)
{
    // A settings file is replaced whole or not at all.
    QSaveFile file(path);
    // Unbuffered, so that a write failure is seen before the old file is replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(content) != content.size() || !file.commit())
        m_ctx.log.PrintLine(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

// A missing file is created with its default and showUpdateMessage keeps its initial true; a
// present file must hold exactly "YES" or "NO", so "YES\n" leaves the value unchanged.
void TformMain::LoadStartupSettings()
{
    const QDir dir(settingsFolder());
    const QString showPath = dir.filePath(QStringLiteral("ShowMessageVersionAtStartup.txt"));
    if (!QFile::exists(showPath)) {
        writeSettingsFile(showPath, "YES");
    } else {
        QFile f(showPath);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray content = f.readAll();
            if (content == "YES")
                showUpdateMessage = true;
            else if (content == "NO")
                showUpdateMessage = false;
        }
    }

    const QString modePath = dir.filePath(QStringLiteral("Mode.txt"));
    if (!QFile::exists(modePath))
        writeSettingsFile(modePath, "PRESET");
    // The mode file, including one just written with the default, is read back through the same
    // path; if it cannot be opened, both mode items stay unchecked.
    QFile f(modePath);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray mode = f.readAll();
    // Any other content leaves the mode items, bank group and state as they were.
    if (mode == "PRESET") {
        m_ctx.state.bankMode = false;
        menuModePreset->setChecked(true);
        menuModeBank->setChecked(false);
        // Preset mode disables the bank group and with it the three bank buttons; bank mode
        // enables them and selects Bank I.
        lblBankNum->setEnabled(false);
    } else if (mode == "BANK") {
        m_ctx.state.bankMode = true;
        menuModePreset->setChecked(false);
        menuModeBank->setChecked(true);
        lblBankNum->setEnabled(true);
        rdbtnBank1->setChecked(true);
    }
}

void TformMain::FormClose()
{
    // Turns the pedal's live mode off on close.
    SendLiveMode(false);
}

// FormClose runs first so live mode is sent off before the other windows close and the platform
// quits.
void TformMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
    // Closing the main window ends the program, whatever else is open.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this)
            w->close();
    m_ctx.platform.quit();
}

void TformMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers, bool &consumed)
{
    // Only Control and Shift are checked, so extra modifiers such as Alt still match.
    if (key == Qt::Key_P && (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier)) {
        if (m_windows.print)
            m_windows.print->show();
        // The key counts as handled even when the print window has not been set, so it never
        // reaches the focused widget.
        consumed = true;
    }
}

void TformMain::keyPressEvent(QKeyEvent *event)
{
    bool consumed = false;
    FormKeyDown(event->key(), event->modifiers(), consumed);
    if (!consumed)
        QWidget::keyPressEvent(event);
}

// Key presses on widgets of this window arrive here before the widget sees them. The window itself
// is left to keyPressEvent, and non-widget objects are skipped, so FormKeyDown runs once per
// press.
bool TformMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (w && w->window() == this && w != this) {
            bool consumed = false;
            FormKeyDown(key->key(), key->modifiers(), consumed);
            if (consumed)
                return true;
            if (watched == lstEffects && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
                // Our handler moves the selection; the list's own arrow
                // handling would move it a second time.
                move_up_or_down(key->key());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Disabling the bank group also disables its radio buttons; the parameter window follows when it
// has been set.
void TformMain::EnableEditorObjects(bool status)
{
    btnUpload->setEnabled(status);
    btnStoreSettingsOnPedal->setEnabled(status);
    btnAssign->setEnabled(status);
    btnRequest->setEnabled(status);
    menuLoadConfiguration->setEnabled(status);
    menuSaveConfiguration->setEnabled(status);
    menuLoadIR->setEnabled(status);
    lstEffects->setEnabled(status);
    menuMIDI->setEnabled(status);
    btnOpenEffect->setEnabled(status);
    swLive->setEnabled(status);
    lblBankNum->setEnabled(status);
    lstCategory->setEnabled(status);
    menuMode->setEnabled(status);
    if (m_windows.fxParameters)
        m_windows.fxParameters->SetAllControlsEnabled(status);
}
