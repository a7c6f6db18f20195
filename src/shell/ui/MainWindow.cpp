/*
 * Builds the fixed-size main window (buttons, the three bank radio buttons, the Live and bypass
 * switches, the category and effect lists, and the menus), wires every control to one call on an
 * EditorCore controller, and wires the controllers' change signals back to the widgets. The
 * constructor must build controls and menus before bindControllers, which dereferences every
 * widget pointer and ends by copying the current state in, since the signals only report later
 * changes. Enabling joins two sources: the EditorActions flag of each command, and the session's
 * busy flag for commands that start an exchange. An application-wide event filter takes the
 * console key and the effect list's arrow keys. Closing may first await a question from the core's
 * guard, then closes every other top-level window and quits through the platform.
 */
#include "MainWindow.h"

#include "Looks.h"
#include "Mnemonics.h"
#include "core/Platform.h"
#include "core/ui/ToggleSwitch.h"
#include "shell/EditorCore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

namespace {

// Shared by every button and label made through buildControls' helpers and by the group boxes; the
// family list is the fallback order.
QFont controlFont()
{
    // Arial 11, or its metric twin where Arial is not installed (the size is
    // in device-independent pixels, as the design gives it).
    QFont f;
    f.setFamilies({ QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(12);
    return f;
}

// Sets a fixed geometry and hands back the same pointer with its own type, so a widget can be
// created, placed and stored in one expression without a cast back from QWidget.
template <typename W> W *place(W *w, int x, int y, int width, int height)
{
    w->setGeometry(x, y, width, height);
    return w;
}

// The commands that start an exchange with the pedal: held off while one runs.
bool startsExchange(EditorActions::Action action)
{
    // Actions not listed here (LoadConfiguration, LoadIR, the lists, Midi, Mode,
    // StartFirmwareUpgrade, UpdateNow and the rest) stay usable while the session is busy, subject
    // only to their own EditorActions flag.
    switch (action) {
    case EditorActions::Upload:
    case EditorActions::GetStoredEffect:
    case EditorActions::Request:
    case EditorActions::Assign:
    case EditorActions::StoreSettings:
    case EditorActions::SaveConfiguration:
    case EditorActions::Scan:
    case EditorActions::Unlink:
    case EditorActions::UpgradeMode:
        return true;
    default:
        return false;
    }
}

} // namespace

// core and looks are held by reference, so both must outlive this window.
MainWindow::MainWindow(EditorCore &core, Looks &looks, QWidget *parent)
    : QWidget(parent)
    , m_core(core)
    , m_looks(looks)
{
    setObjectName(QStringLiteral("TformMain"));
    setWindowTitle(tr("Strell X Editor"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Every child below is placed at hard-coded coordinates inside this 400 by 392 area; changing
    // the size means moving the children too.
    setFixedSize(400, 392);
    setAcceptDrops(true);
    // The order matters: bindControllers connects to and writes into the widgets and menu items
    // made by the two calls before it.
    buildControls();
    buildMenus();
    bindControllers();
    // A filter on the application sees key presses aimed at any widget before the widget does;
    // eventFilter narrows them to this window's children.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // Removed here so the application stops calling into a window that is being destroyed.
    qApp->removeEventFilter(this);
}

void MainWindow::buildControls()
{
    const QFont font = controlFont();
    // Children of this window, so Qt deletes them with it; the object name is what a style sheet
    // selector such as #btnUpload matches.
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

    m_deviceName = label("lblDeviceName", QString(), 9, 39, 174, 17);
    m_upload = button("btnUpload", tr("Upload Selected Effect"), 7, 70, 168, 36);
    m_status = label("lblStatus", QString(), 7, 105, 174, 17);
    m_getStoredEffect = button("btnOpenEffect", tr("Get FX Stored on Pedal"), 8, 132, 168, 25);
    m_request = button("btnRequest", tr("Request Settings from Pedal"), 8, 165, 169, 25);
    m_assign = button("btnAssign", tr("Assign"), 9, 198, 168, 25);
    m_storeSettings = button("btnStoreSettingsOnPedal", tr("Store Settings On Pedal"), 9, 231, 169, 25);
    // NativeText writes the key the way the platform shows it, so the tooltips match the menu
    // items.
    const auto keyName = [](QKeyCombination key) { return QKeySequence(key).toString(QKeySequence::NativeText); };
    // The key combinations here repeat the shortcuts set in buildMenus; change them together.
    m_upload->setToolTip(tr("Upload the selected effect to the pedal (%1)").arg(keyName(Qt::CTRL | Qt::Key_U)));
    m_request->setToolTip(tr("Read the effect's settings from the pedal (%1)").arg(keyName(Qt::Key_F5)));
    m_getStoredEffect->setToolTip(tr("Ask the pedal which effect it holds and show it"));
    m_assign->setToolTip(tr("Send the parameter window's assignments to the pedal"));
    m_storeSettings->setToolTip(tr("Make the pedal keep its current settings when it is switched off"));

    // A container: the radio buttons inside are enabled only while it is.
    m_bankGroup = place(new QGroupBox(tr("FX Bank"), this), 9, 264, 110, 84);
    m_bankGroup->setObjectName(QStringLiteral("lblBankNum"));
    m_bankGroup->setFlat(true);
    m_bankGroup->setFont(font);
    const QStringList bankNames { tr("Bank I"), tr("Bank II"), tr("Bank III") };
    for (int b = 0; b < 3; ++b) {
        // Positions are inside the group: y is 16, 38 and 60 for banks I, II and III. As siblings
        // under one parent with auto-exclusive buttons, checking one unchecks the others.
        m_banks[size_t(b)] = place(new QRadioButton(bankNames.at(b), m_bankGroup), 0, 16 + 22 * b, 100, 20);
        m_banks[size_t(b)]->setObjectName(QStringLiteral("rdbtnBank%1").arg(b + 1));
        m_banks[size_t(b)]->setFont(font);
    }

    m_liveGroup = place(new QGroupBox(tr("Live OFF"), this), 128, 269, 60, 40);
    m_liveGroup->setObjectName(QStringLiteral("lblLive"));
    m_liveGroup->setFlat(true);
    m_liveGroup->setFont(font);
    // A child of the group box, so the LiveGroup action disables it together with the group, while
    // the LiveSwitch action disables only the switch.
    m_live = place(new ToggleSwitch(m_liveGroup), 1, 16, 48, 22);
    m_live->setObjectName(QStringLiteral("swLive"));

    // Below the banks: whether the editor left the pedal bypassed (the
    // upload does), with a switch to take it out again.
    m_bypassGroup = place(new QGroupBox(m_core.settings().bypassText(), this), 9, 348, 110, 40);
    m_bypassGroup->setObjectName(QStringLiteral("grpBypass"));
    m_bypassGroup->setFlat(true);
    m_bypassGroup->setFont(font);
    m_bypassGroup->setToolTip(tr("The pedal's bypass as the editor last set it (an upload switches it on). "
                                 "The pedal's own bypass switch changes it without telling the editor."));
    m_bypass = place(new ToggleSwitch(m_bypassGroup), 1, 16, 48, 22);
    m_bypass->setObjectName(QStringLiteral("swBypass"));

    // Row numbers of both lists are passed to the browser as indexes, which holds because
    // showCategories and showEffectRows fill them in the browser's order.
    m_categories = place(new QListWidget(this), 191, 28, 200, 137);
    m_categories->setObjectName(QStringLiteral("lstCategory"));
    m_effects = place(new QListWidget(this), 191, 173, 200, 211);
    m_effects->setObjectName(QStringLiteral("lstEffects"));

    // The button only emits effectInfoRequested; opening the window is left to whoever owns both
    // windows.
    m_effectInfo = button("btnGetFXInfo", QStringLiteral("?"), 158, 361, 25, 23);
    m_effectInfo->setCursor(Qt::WhatsThisCursor);

    // Not shown: the firmware label and the firmware-upgrade check box.
    m_firmwareVersion = label("lblFirmwareVersion", QString(), 9, 320, 100, 17);
    m_firmwareVersion->hide();
    // Never placed or shown, but its toggled signal is still bound to the bootloader entry, so
    // checking it from code still reaches the core.
    m_firmwareUpgradeMode = new QCheckBox(tr("Firmware Upgrade Mode"), this);
    m_firmwareUpgradeMode->setObjectName(QStringLiteral("chkFirmwareUpgradeMode"));
    m_firmwareUpgradeMode->hide();
}

void MainWindow::buildMenus()
{
    // The window is a plain QWidget, so no layout makes room for the bar; the controls start below
    // its 24 pixels by their own coordinates.
    m_menuBar = place(new QMenuBar(this), 0, 0, 400, 24);
    m_menuBar->setObjectName(QStringLiteral("MenuBar1"));
    m_menuBar->setFixedSize(400, 24); // the looks must not shrink it
    // Object names on menus and items give the style sheets and Mnemonics something to find each
    // one by.
    auto topMenu = [this](const char *name, const QString &title) {
        QMenu *m = m_menuBar->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto subMenu = [](QMenu *parentMenu, const char *name, const QString &title) {
        QMenu *m = parentMenu->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto item = [](QMenu *m, const char *name, const QString &text) {
        QAction *a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    QMenu *file = topMenu("menuFile", tr("File"));
    m_loadConfiguration = item(file, "menuLoadConfiguration", tr("Load Configuration"));
    m_saveConfiguration = item(file, "menuSaveConfiguration", tr("Save Configuration"));
    m_loadIR = item(file, "menuLoadIR", tr("Load IR"));
    file->addSeparator();
    m_restoreBackup = item(file, "menuRestoreBackup", tr("Restore Backup..."));
    m_presetLibrary = item(file, "menuPresetLibrary", tr("Preset Library..."));
    file->addSeparator();
    m_quit = item(file, "menuQuit", tr("Quit"));

    QMenu *connection = topMenu("menuConnection", tr("Connection"));
    m_scan = item(connection, "menuScan", tr("Scan and Link"));
    m_unlink = item(connection, "menuDisconnect", tr("Unlink"));
    connection->addSeparator();
    // The two buttons' commands, for the keyboard.
    m_requestItem = item(connection, "menuRequest", tr("Request Settings from Pedal"));
    m_uploadItem = item(connection, "menuUpload", tr("Upload Selected Effect"));

    QMenu *settings = topMenu("menuSettings", tr("Settings"));
    m_lookMenu = subMenu(settings, "menuLook", tr("Look"));
    m_midiMenu = subMenu(settings, "menuMIDI", tr("MIDI"));
    m_midiChannelMenu = subMenu(m_midiMenu, "menuMIDIchannel", tr("Channel"));
    m_modeMenu = subMenu(settings, "menuMode", tr("Mode"));
    m_presetMode = item(m_modeMenu, "menuModePreset", tr("Preset Mode"));
    m_bankMode = item(m_modeMenu, "menuModeBank", tr("FX Bank Mode"));
    m_presetMode->setCheckable(true);
    m_bankMode->setCheckable(true);

    QMenu *firmware = topMenu("menuFirmwareUpgrade", tr("Firmware Upgrade"));
    m_upgradeMode = item(firmware, "menuFirmwareUpgradeMode", tr("Upgrade Mode"));
    m_upgradeMode->setCheckable(true);
    m_startFirmwareUpgrade = item(firmware, "menuStartFirmwareUpgrade", tr("Start Firmware Upgrade"));
    m_eraseSettings = item(firmware, "menuEraseSettings", tr("Erase Settings"));

    QMenu *info = topMenu("menuInfo", tr("Info"));
    m_support = item(info, "menuSupport", tr("Support"));
    // Disabled items serve as text lines; bindControllers writes their text.
    m_editorVersion = item(info, "menuAppVersion", tr("Editor Version: "));
    m_editorVersion->setEnabled(false);
    m_firmwareVersionItem = item(info, "menuFirmwareVersion", tr("Firmware Version:"));
    m_firmwareVersionItem->setEnabled(false);
    m_newVersion = item(info, "menuNewAppVersion", tr("New version available:"));
    m_newVersion->setEnabled(false);
    m_serialNumbers = item(info, "menuSerialNumber", tr("Device Serial: "));
    m_updateNow = item(info, "menuUpdateNow", tr("Update Now"));
    m_showUpdateMessage = item(info, "menuShowUpdateMsg", tr("Show Update Message"));
    m_showUpdateMessage->setCheckable(true);
    m_checkNow = item(info, "menuCheckNow", tr("Check for New Version Now"));
    m_checkAtStart = item(info, "menuCheckAtStart", tr("Check for New Version at Start"));
    m_checkAtStart->setCheckable(true);
    // Lines whose text the program writes, not commands.
    for (QAction *line : { m_editorVersion, m_firmwareVersionItem, m_newVersion, m_serialNumbers })
        line->setProperty(Mnemonics::SkipProperty, true);

    // The standard keys, shown on their items; they work wherever the focus
    // is in the window.
    m_loadConfiguration->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_saveConfiguration->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_scan->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // These two items forward to the buttons' click, so a disabled button also ignores its key.
    m_requestItem->setShortcut(QKeySequence(Qt::Key_F5));
    m_uploadItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));

    // The looks on offer: 0 to 6 (7 is kept for style.txt written by hand).
    for (int i = 0; i < Looks::OfferedLooks; ++i) {
        QAction *look = m_lookMenu->addAction(QString::number(i));
        look->setObjectName(QStringLiteral("lookMenuItem%1").arg(i));
        connect(look, &QAction::triggered, this, [this, i] { m_looks.choose(i); });
    }
    // The MIDI channel items: "OMNI", then "1" to "16".
    for (int c = 0; c < int(m_midiChannels.size()); ++c) {
        QAction *channel = m_midiChannelMenu->addAction(c == 0 ? tr("OMNI") : PedalSettings::midiChannelCaption(c));
        channel->setObjectName(QStringLiteral("midiChannel%1").arg(c));
        channel->setCheckable(true);
        m_midiChannels[size_t(c)] = channel;
        // Once the settings report a new channel, midiChannelChanged redraws the marks through
        // showMidiMarks.
        connect(channel, &QAction::triggered, this, [this, c] {
            // The marks show what the pedal reported, so a click leaves them.
            showMidiMarks();
            m_core.settings().chooseMidiChannel(c);
        });
    }
    // Runs after every menu and item, the look and channel items included, has been added.
    Mnemonics::assign(m_menuBar);
}

void MainWindow::bindControllers()
{
    EditorCore &core = m_core;
    EditorActions &actions = core.actions();

    // --- buttons
    connect(m_upload, &QPushButton::clicked, this, [&core] { core.upload().upload(); });
    connect(m_getStoredEffect, &QPushButton::clicked, this, [&core] { core.storedEffect().getEffectFromPedal(); });
    connect(m_request, &QPushButton::clicked, this, [&core] { core.settings().requestSettings(); });
    connect(m_assign, &QPushButton::clicked, this, [&core] { core.parameters().assign(); });
    connect(m_storeSettings, &QPushButton::clicked, this, [&core] { core.settings().storeSettings(); });
    connect(m_effectInfo, &QPushButton::clicked, this, &MainWindow::effectInfoRequested);

    // --- menus
    connect(m_loadConfiguration, &QAction::triggered, this, [&core] { core.presets().load(); });
    connect(m_saveConfiguration, &QAction::triggered, this, [&core] { core.presets().save(); });
    connect(m_loadIR, &QAction::triggered, this, [&core] { core.impulseResponses().loadImpulseResponse(); });
    connect(m_restoreBackup, &QAction::triggered, this, &MainWindow::restoreBackupRequested);
    connect(m_presetLibrary, &QAction::triggered, this, &MainWindow::presetLibraryRequested);
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
    // Keyboard and mouse take the same path: the menu item clicks the button.
    connect(m_requestItem, &QAction::triggered, m_request, &QPushButton::click);
    connect(m_uploadItem, &QAction::triggered, m_upload, &QPushButton::click);
    connect(m_scan, &QAction::triggered, this, [&core] { core.link().scanAndLink(); });
    connect(m_unlink, &QAction::triggered, this, [&core] { core.link().unlink(); });
    // After the choice the marks are redrawn from what the settings report, replacing the flip Qt
    // made on the clicked item.
    connect(m_presetMode, &QAction::triggered, this, [this] {
        m_core.settings().choosePresetMode();
        showModeMarks();
    });
    connect(m_bankMode, &QAction::triggered, this, [this] {
        m_core.settings().chooseBankMode();
        showModeMarks();
    });
    // The mark is put back to the entry's state before the toggle; the entry then reports its new
    // state through modeCheckedChanged, bound further down.
    connect(m_upgradeMode, &QAction::triggered, this, [this] {
        // The entry decides the mark; Qt's own flip is undone.
        m_upgradeMode->setChecked(m_core.bootloaderEntry().isModeChecked());
        m_core.bootloaderEntry().toggleUpgradeMode();
    });
    connect(
        m_startFirmwareUpgrade, &QAction::triggered, this, [&core] { core.bootloaderEntry().showFirmwareWindow(); });
    connect(m_eraseSettings, &QAction::triggered, this, [&core] { core.settings().eraseSettings(); });
    connect(m_support, &QAction::triggered, this, [&core] { core.versionCheck().openSupport(); });
    connect(m_updateNow, &QAction::triggered, this, [&core] { core.versionCheck().launchUpdate(); });
    // triggered carries the item's new checked state, which goes straight to the version check.
    connect(m_showUpdateMessage, &QAction::triggered, this,
        [&core](bool checked) { core.versionCheck().setShowUpdateMessageAtNextStart(checked); });
    connect(m_checkNow, &QAction::triggered, this, [&core] { core.versionCheck().check(); });
    connect(m_checkAtStart, &QAction::triggered, this,
        [&core](bool checked) { core.versionCheck().setChecksAtStart(checked); });
    connect(m_firmwareUpgradeMode, &QCheckBox::toggled, this,
        [&core](bool checked) { core.bootloaderEntry().setModeFromCheckBox(checked); });

    // --- lists, Live and the banks
    connect(m_categories, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { m_core.browser().clickCategory(m_categories->row(item)); });
    connect(m_effects, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { m_core.browser().clickEffect(m_effects->row(item)); });
    // The selection moved by the list itself (Home, End, Page Up...).
    connect(m_effects, &QListWidget::currentRowChanged, this, [this](int row) { m_core.browser().setCurrentRow(row); });
    connect(m_live, &QAbstractButton::toggled, this, [&core](bool on) { core.settings().setLive(on); });
    connect(m_bypass, &QAbstractButton::toggled, this, [&core](bool on) { core.settings().setBypass(on); });
    for (int b = 0; b < 3; ++b)
        connect(m_banks[size_t(b)], &QRadioButton::toggled, this, [&core, b](bool on) {
            if (on)
                core.settings().setBank(b);
        });

    // --- what the controllers hold
    connect(&actions, &EditorActions::enabledChanged, this, [this](EditorActions::Action a) { showEnabled(a); });
    connect(&actions, &EditorActions::startFirmwareUpgradeVisibleChanged, m_startFirmwareUpgrade, &QAction::setVisible);
    connect(&actions, &EditorActions::focusRequested, this, [this](EditorActions::Action a) {
        if (a == EditorActions::Request)
            m_request->setFocus();
    });
    // Busy affects every exchange-starting action and Erase Settings, so everything is recomputed.
    connect(&core.session(), &PedalSession::busyChanged, this, &MainWindow::showAllEnabled);
    connect(&core.link(), &LinkController::deviceNameChanged, m_deviceName, &QLabel::setText);
    connect(&core.link(), &LinkController::serialNumbersChanged, m_serialNumbers, &QAction::setText);
    // The label is narrow; its tooltip holds the whole line.
    connect(&core.statusLine(), &StatusLine::textChanged, m_status, [this](const QString &text) {
        m_status->setText(text);
        m_status->setToolTip(text);
    });
    connect(&core.storedEffect(), &StoredEffectController::firmwareTextChanged, this, [this](const QString &text) {
        m_firmwareVersion->setText(text);
        m_firmwareVersionItem->setText(text);
    });
    connect(&core.versionCheck(), &VersionCheck::newVersionTextChanged, m_newVersion, &QAction::setText);
    // The blocker stops setOn from emitting toggled, which would call setLive again with the value
    // just reported.
    connect(&core.settings(), &PedalSettings::liveChanged, this, [this](bool on) {
        const QSignalBlocker quiet(m_live);
        m_live->setOn(on);
        m_liveGroup->setTitle(m_core.settings().liveText());
    });
    connect(&core.settings(), &PedalSettings::bypassChanged, this, [this](bool on) {
        const QSignalBlocker quiet(m_bypass);
        m_bypass->setOn(on);
        m_bypassGroup->setTitle(m_core.settings().bypassText());
    });
    connect(&core.settings(), &PedalSettings::midiChannelChanged, this, &MainWindow::showMidiMarks);
    connect(&core.settings(), &PedalSettings::modeChanged, this, &MainWindow::showModeMarks);
    connect(&core.settings(), &PedalSettings::bankChanged, this, &MainWindow::showBank);
    connect(&core.bootloaderEntry(), &BootloaderEntry::modeCheckedChanged, m_upgradeMode, &QAction::setChecked);
    connect(&core.browser(), &EffectBrowser::categoriesChanged, this, &MainWindow::showCategories);
    // A row of -1 means no category; the selection is cleared as well so no row stays highlighted.
    connect(&core.browser(), &EffectBrowser::currentCategoryChanged, this, [this](int row) {
        const QSignalBlocker quiet(m_categories);
        m_categories->setCurrentRow(row);
        if (row < 0)
            m_categories->clearSelection();
    });
    connect(&core.browser(), &EffectBrowser::rowsChanged, this, &MainWindow::showEffectRows);
    connect(&core.browser(), &EffectBrowser::currentRowChanged, this, [this](int row) {
        const QSignalBlocker quiet(m_effects);
        m_effects->setCurrentRow(row);
    });

    // --- as things stand now
    m_deviceName->setText(core.link().deviceName());
    m_serialNumbers->setText(core.link().serialNumbers());
    m_status->setText(core.statusLine().text());
    m_editorVersion->setText(core.versionCheck().editorVersionText());
    m_newVersion->setText(core.versionCheck().newVersionText());
    m_firmwareVersionItem->setText(core.storedEffect().firmwareText());
    m_showUpdateMessage->setChecked(core.versionCheck().showUpdateMessage());
    m_checkAtStart->setChecked(core.versionCheck().checksAtStart());
    m_upgradeMode->setChecked(core.bootloaderEntry().isModeChecked());
    m_startFirmwareUpgrade->setVisible(actions.isStartFirmwareUpgradeVisible());
    m_live->setOn(core.settings().isLiveOn());
    m_bypass->setOn(core.settings().isBypassed());
    m_liveGroup->setTitle(core.settings().liveText());
    showCategories();
    showEffectRows();
    showMidiMarks();
    showModeMarks();
    showBank(core.settings().bank());
    showAllEnabled();
}

void MainWindow::showEnabled(EditorActions::Action action)
{
    // Example: Upload enabled by EditorActions while the session is busy gives false; LoadIR
    // enabled while busy stays true, as it starts no exchange.
    const bool enabled = m_core.actions().isEnabled(action) && !(startsExchange(action) && m_core.session().isBusy());
    switch (action) {
    case EditorActions::Upload:
        m_upload->setEnabled(enabled);
        m_uploadItem->setEnabled(enabled);
        break;
    case EditorActions::GetStoredEffect:
        m_getStoredEffect->setEnabled(enabled);
        break;
    case EditorActions::Request:
        m_request->setEnabled(enabled);
        m_requestItem->setEnabled(enabled);
        break;
    case EditorActions::Assign:
        m_assign->setEnabled(enabled);
        break;
    case EditorActions::StoreSettings:
        m_storeSettings->setEnabled(enabled);
        break;
    case EditorActions::LoadConfiguration:
        m_loadConfiguration->setEnabled(enabled);
        break;
    case EditorActions::SaveConfiguration:
        m_saveConfiguration->setEnabled(enabled);
        break;
    case EditorActions::LoadIR:
        m_loadIR->setEnabled(enabled);
        break;
    case EditorActions::EffectList:
        m_effects->setEnabled(enabled);
        break;
    case EditorActions::CategoryList:
        m_categories->setEnabled(enabled);
        break;
    case EditorActions::Midi:
        m_midiMenu->setEnabled(enabled);
        break;
    case EditorActions::Mode:
        m_modeMenu->setEnabled(enabled);
        break;
    case EditorActions::LiveSwitch:
        m_live->setEnabled(enabled);
        break;
    case EditorActions::LiveGroup:
        m_liveGroup->setEnabled(enabled);
        break;
    case EditorActions::Bypass:
        m_bypassGroup->setEnabled(enabled);
        break;
    case EditorActions::BankGroup:
        m_bankGroup->setEnabled(enabled);
        break;
    case EditorActions::EffectInfo:
        m_effectInfo->setEnabled(enabled);
        break;
    case EditorActions::Scan:
        m_scan->setEnabled(enabled);
        break;
    case EditorActions::Unlink:
        m_unlink->setEnabled(enabled);
        break;
    case EditorActions::UpgradeMode:
        m_upgradeMode->setEnabled(enabled);
        break;
    case EditorActions::StartFirmwareUpgrade:
        m_startFirmwareUpgrade->setEnabled(enabled);
        break;
    case EditorActions::UpdateNow:
        m_updateNow->setEnabled(enabled);
        break;
    // Not an action but the count; listed so the switch names every enumerator.
    case EditorActions::ActionCount:
        break;
    }
}

void MainWindow::showAllEnabled()
{
    // Relies on the actions being numbered 0 to ActionCount - 1 without gaps.
    for (int a = 0; a < EditorActions::ActionCount; ++a)
        showEnabled(EditorActions::Action(a));
    // Erase Settings has no EditorActions entry and follows only the busy flag.
    m_eraseSettings->setEnabled(!m_core.session().isBusy());
}

void MainWindow::showCategories()
{
    // Signals from clearing and refilling are blocked so the list does not report intermediate
    // rows.
    const QSignalBlocker quiet(m_categories);
    m_categories->clear();
    for (const QString &category : m_core.browser().categories())
        m_categories->addItem(QCoreApplication::translate("Catalogue", qPrintable(category)));
    m_categories->setCurrentRow(m_core.browser().currentCategory());
}

void MainWindow::showEffectRows()
{
    // Without the blocker, clearing would report row -1 to the browser through the
    // currentRowChanged binding.
    const QSignalBlocker quiet(m_effects);
    m_effects->clear();
    for (const EffectBrowser::Row &row : m_core.browser().rows()) {
        auto *item = new QListWidgetItem(row.name, m_effects);
        // An effect too large for a bank is shown but cannot be chosen.
        if (!row.enabled)
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    // The browser's row is restored after the refill, again without being reported back.
    m_effects->setCurrentRow(m_core.browser().currentRow());
}

void MainWindow::showMidiMarks()
{
    // Any value outside 0 to the item count, -1 included, leaves every item unmarked.
    const int checked = m_core.settings().checkedMidiChannel();
    for (int c = 0; c < int(m_midiChannels.size()); ++c)
        m_midiChannels[size_t(c)]->setChecked(c == checked);
}

void MainWindow::showModeMarks()
{
    m_presetMode->setChecked(m_core.settings().isPresetModeChecked());
    m_bankMode->setChecked(m_core.settings().isBankModeChecked());
}

void MainWindow::showBank(int bank)
{
    // With auto-exclusive on, Qt will not uncheck the checked button, so it is turned off around
    // setChecked; a bank of -1 or 3 therefore leaves none checked. The blocker keeps toggled from
    // calling setBank.
    for (int b = 0; b < 3; ++b) {
        const QSignalBlocker quiet(m_banks[size_t(b)]);
        m_banks[size_t(b)]->setAutoExclusive(false);
        m_banks[size_t(b)]->setChecked(b == bank);
        m_banks[size_t(b)]->setAutoExclusive(true);
    }
}

// Runs as a coroutine so the close event can return at once while the guard's question is open.
QCoro::Task<> MainWindow::closeAfterQuestion()
{
    // Set while the question is open, so a second close neither asks again nor starts a second
    // question.
    m_closeAsked = true;
    // The window may be destroyed during the await; the QPointer turns null then and nothing else
    // is touched.
    QPointer<MainWindow> self(this);
    const bool goOn = co_await m_core.guard().beforeClose();
    if (!self)
        co_return;
    // Cleared before checking the answer, so after a refusal a later close can ask again.
    m_closeAsked = false;
    if (!goOn)
        co_return;
    // Lets the queued close pass closeEvent without consulting the guard a second time.
    m_closeApproved = true;
    // Not from inside the close event that asked, which would ignore it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Used both by keyPressEvent, for presses aimed at the window itself, and by the event filter, for
// presses aimed at its children.
bool MainWindow::handleConsoleKey(QKeyEvent *event)
{
    // Ctrl+Shift+P opens the debug console; other modifiers do not matter.
    if (event->key() == Qt::Key_P && (event->modifiers() & Qt::ControlModifier)
        && (event->modifiers() & Qt::ShiftModifier)) {
        emit debugConsoleRequested();
        return true;
    }
    return false;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (!handleConsoleKey(event))
        QWidget::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Only widgets inside this window: a key pressed in another window, such as the debug
        // console, is left alone, and presses aimed at the window itself go through keyPressEvent.
        if (w && w->window() == this && w != this) {
            if (handleConsoleKey(key))
                return true;
            // Returning true swallows the press, so the list never sees it.
            if (watched == m_effects && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
                // The browser moves the selection; the list's own arrow
                // handling would move it a second time.
                if (key->key() == Qt::Key_Up)
                    m_core.browser().moveUp();
                else
                    m_core.browser().moveDown();
                return true;
            }
        }
    }
    // Everything else goes on to its widget as usual.
    return QWidget::eventFilter(watched, event);
}

// Example: two files, a remote URL or a .txt file give an empty string; one local "Room.WAV" is
// accepted, since the suffix check ignores case.
QString MainWindow::acceptableWavFile(const QMimeData *mime) const
{
    // One local WAV file, while Load IR could be used.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile() || !url.toLocalFile().endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
        return {};
    if (!m_core.actions().isEnabled(EditorActions::LoadIR) || !m_core.impulseResponses().takesImpulseResponse())
        return {};
    return url.toLocalFile();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Without acceptance the drag shows a refusal and no drop is delivered.
    if (!acceptableWavFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // Checked again because the enabled state can change while the drag is in progress.
    const QString path = acceptableWavFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Loaded once the drop is over: the summary is a modal box.
    QMetaObject::invokeMethod(
        this, [this, path] { m_core.impulseResponses().loadFile(path); }, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // First close with a question due: the event is ignored and the question starts; once it is
    // approved, the queued close comes back here with m_closeApproved set and goes on.
    if (!m_closeApproved && m_core.guard().wouldAskBeforeClose()) {
        event->ignore();
        // A close during the open question is only ignored.
        if (!m_closeAsked)
            closeAfterQuestion();
        return;
    }
    // The core is closed before the other windows are closed and the platform quits.
    m_core.close();
    event->accept();
    // Closing the main window ends the program, whatever else is open.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this)
            w->close();
    // Quitting goes through the platform rather than straight to the application.
    m_core.platform().quit();
}
