#pragma once

#include "core/EditorActions.h"

#include <QWidget>

#include <array>

#include <qcoro/qcorotask.h>

class EditorCore;
class Looks;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QMimeData;
class QPushButton;
class QRadioButton;
class ToggleSwitch;

// The main window: the menu bar and the buttons from which every pedal
// operation starts. It shows what the controllers hold (the device's name,
// the upload's status, which commands can be used now, the two lists) and
// hands every click on to them. While an exchange with the pedal runs, the
// commands that would start another are held off.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    MainWindow(EditorCore &core, Looks &looks, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The control showing an action (a button, a list, a menu item's menu),
    // for the tests and for placing windows.
    QMenuBar *menuBar() const { return m_menuBar; }

signals:
    // Ctrl+Shift+P: the debug console.
    void debugConsoleRequested();
    // "?": the selected effect's information page.
    void effectInfoRequested();
    // File > "Restore Backup..." and "Preset Library...".
    void restoreBackupRequested();
    void presetLibraryRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A WAV file dropped on the window loads as with Load IR.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void bindControllers();
    void showEnabled(EditorActions::Action action);
    void showAllEnabled();
    void showCategories();
    void showEffectRows();
    void showMidiMarks();
    void showModeMarks();
    void showBank(int bank);
    // Ctrl+Shift+P, from wherever the focus is in the window.
    bool handleConsoleKey(QKeyEvent *event);
    // Changes not stored on the pedal: Store, Discard or Cancel first.
    QCoro::Task<> closeAfterQuestion();
    // The WAV file a drag carries, when the selected effect can take it.
    QString acceptableWavFile(const QMimeData *mime) const;

    EditorCore &m_core;
    Looks &m_looks;

    QMenuBar *m_menuBar = nullptr;
    QLabel *m_deviceName = nullptr;
    QPushButton *m_upload = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_getStoredEffect = nullptr;
    QPushButton *m_request = nullptr;
    QPushButton *m_assign = nullptr;
    QPushButton *m_storeSettings = nullptr;
    QGroupBox *m_bankGroup = nullptr;
    std::array<QRadioButton *, 3> m_banks {};
    QGroupBox *m_liveGroup = nullptr;
    ToggleSwitch *m_live = nullptr;
    QGroupBox *m_bypassGroup = nullptr;
    ToggleSwitch *m_bypass = nullptr;
    QListWidget *m_categories = nullptr;
    QListWidget *m_effects = nullptr;
    QPushButton *m_effectInfo = nullptr;
    QLabel *m_firmwareVersion = nullptr;
    QCheckBox *m_firmwareUpgradeMode = nullptr;

    QAction *m_loadConfiguration = nullptr;
    QAction *m_saveConfiguration = nullptr;
    QAction *m_loadIR = nullptr;
    QAction *m_restoreBackup = nullptr;
    QAction *m_presetLibrary = nullptr;
    bool m_closeApproved = false;
    bool m_closeAsked = false;
    QAction *m_quit = nullptr;
    QAction *m_scan = nullptr;
    QAction *m_unlink = nullptr;
    QAction *m_requestItem = nullptr;
    QAction *m_uploadItem = nullptr;
    QMenu *m_lookMenu = nullptr;
    QMenu *m_midiMenu = nullptr;
    QMenu *m_midiChannelMenu = nullptr;
    QMenu *m_modeMenu = nullptr;
    QAction *m_presetMode = nullptr;
    QAction *m_bankMode = nullptr;
    QAction *m_upgradeMode = nullptr;
    QAction *m_startFirmwareUpgrade = nullptr;
    QAction *m_eraseSettings = nullptr;
    QAction *m_support = nullptr;
    QAction *m_editorVersion = nullptr;
    QAction *m_firmwareVersionItem = nullptr;
    QAction *m_newVersion = nullptr;
    QAction *m_serialNumbers = nullptr;
    QAction *m_updateNow = nullptr;
    QAction *m_checkNow = nullptr;
    QAction *m_checkAtStart = nullptr;
    QAction *m_showUpdateMessage = nullptr;
    std::array<QAction *, 17> m_midiChannels {};
};
