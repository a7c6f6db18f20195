#include "EditorApp.h"

#include "DebugConsole.h"
#include "MainWindow.h"
#include "Mnemonics.h"
#include "backup/ui/RestoreBackupWindow.h"
#include "browsing/ui/EffectInfoWindow.h"
#include "core/ui/WindowFitting.h"
#include "editor/ui/EditActions.h"
#include "editor/ui/ParameterWindow.h"
#include "firmware/ui/FirmwareWindow.h"
#include "library/ui/PresetLibraryWindow.h"
#include "updates/ui/NewVersionDialog.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <functional>

EditorApp::EditorApp(Clock &clock, UserDialogs &dialogs, Platform &platform,
    const std::vector<std::shared_ptr<UsbBackend>> &backends, const EditorCore::Options &options)
    : m_core(std::make_unique<EditorCore>(clock, dialogs, platform, backends, options))
    , m_looks(m_core->folder(), m_core->log(), dialogs)
{
}

EditorApp::~EditorApp()
{
    // Whatever still waits ends while the windows it may touch still exist.
    m_core->session().shutdown();
    m_library.reset();
    m_restoreBackup.reset();
    m_newVersion.reset();
    m_effectInfo.reset();
    m_parameters.reset();
    m_console.reset();
    m_firmware.reset();
    m_main.reset();
    m_editActions.reset();
    m_core.reset();
}

void EditorApp::start(bool showMainWindow)
{
    EditorCore &core = *m_core;
    core.start(EditorCore::DeviceList::Later);
    m_looks.loadSaved();
    m_main = std::make_unique<MainWindow>(core, m_looks);
    m_firmware = std::make_unique<FirmwareWindow>(core.flasher(), core.session());
    m_console = std::make_unique<DebugConsole>(core);
    m_parameters = std::make_unique<ParameterWindow>(core.parameters());
    m_effectInfo = std::make_unique<EffectInfoWindow>(core.state(), core.websiteBase());
    m_newVersion = std::make_unique<NewVersionDialog>(core.versionCheck());
    m_editActions = std::make_unique<EditActions>(core.history(), core.sound());
    // The console and the run's log file have the start-up lines now.
    core.log().stopHoldingStartupLines();
    connectWindows();
    if (showMainWindow) {
        m_main->show();
        listDevicesAfterFirstPaint();
    } else {
        core.link().listDevicesAtStartup();
        m_devicesListed = true;
    }
}

namespace {

// Runs `then` from the event loop once `window` has been painted.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, std::function<void()> then)
        : QObject(window)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

void EditorApp::listDevicesAfterFirstPaint()
{
    new FirstPaint(m_main.get(), [this] {
        m_core->link().listDevicesAtStartup();
        m_devicesListed = true;
    });
}

void EditorApp::connectWindows()
{
    EditorCore &core = *m_core;
    MainWindow *main = m_main.get();

    QObject::connect(main, &MainWindow::debugConsoleRequested, m_console.get(), [this] {
        if (!m_console->isVisible())
            WindowFitting::keepInside(m_console.get(), QSize(506, 676));
        m_console->show();
    });
    QObject::connect(main, &MainWindow::effectInfoRequested, m_effectInfo.get(),
        [this] { m_effectInfo->showDescription(m_parameters->frameGeometry()); });
    // An open information window follows every accepted effect click.
    QObject::connect(&core.browser(), &EffectBrowser::effectChosen, m_effectInfo.get(), [this] {
        if (m_effectInfo->isVisible())
            m_effectInfo->showDescription(m_parameters->frameGeometry());
    });
    // The parameter window opens at the main window's right edge.
    QObject::connect(&core.parameters(), &ParameterModel::opened, m_parameters.get(), [this] {
        const QRect frame = m_main->frameGeometry();
        const QPoint rightOfMain(frame.left() + frame.width(), frame.top());
        WindowFitting::place(m_parameters.get(), rightOfMain, m_parameters->designSize());
        // Too low for the screen: it scrolls, and is widened by the scroll bar.
        if (m_parameters->height() < m_parameters->designSize().height())
            WindowFitting::place(m_parameters.get(), rightOfMain, m_parameters->scrollingSize());
        m_parameters->show();
    });
    // The firmware upgrade window, below the main window with left edges
    // aligned, or where it is.
    QObject::connect(&core.bootloaderEntry(), &BootloaderEntry::firmwareWindowWanted, m_firmware.get(),
        [this](bool belowMainWindow) {
            const QRect frame = m_main->frameGeometry();
            WindowFitting::place(m_firmware.get(),
                belowMainWindow ? QPoint(frame.left(), frame.top() + frame.height())
                                : m_firmware->frameGeometry().topLeft(),
                QSize(160, 144));
            m_firmware->show();
        });
    QObject::connect(&core.versionCheck(), &VersionCheck::newVersionWindowWanted, m_newVersion.get(), [this] {
        WindowFitting::keepInside(m_newVersion.get(), QSize(282, 151));
        m_newVersion->show();
    });

    // The Edit menu after File; undo and redo also in the parameter window.
    QMenuBar *bar = main->menuBar();
    QAction *connection = nullptr;
    for (QAction *a : bar->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String("menuConnection"))
            connection = a;
    bar->insertMenu(connection, m_editActions->createMenu(bar));
    Mnemonics::assign(bar);
    // Six menus on the fixed 400-pixel bar: a little less space around each
    // title keeps "Info" out of the bar's overflow, whichever look is chosen.
    bar->setStyleSheet(QStringLiteral("QMenuBar::item { padding-left: 5px; padding-right: 5px; }"));
    m_editActions->addShortcutsTo(m_parameters.get());
    // The caption's mark follows the pedal's unstored changes.
    QObject::connect(&core.sound(), &StoredSound::changed, m_parameters.get(),
        [this] { m_parameters->setUnstoredMark(m_core->sound().showsUnstoredMark()); });
    QObject::connect(main, &MainWindow::restoreBackupRequested, main, [this] {
        RestoreBackupWindow *window = restoreBackupWindow();
        window->show();
        window->raise();
    });
    QObject::connect(main, &MainWindow::presetLibraryRequested, main, [this] {
        PresetLibraryWindow *window = presetLibraryWindow();
        window->show();
        window->raise();
    });
    // Whether a preset fits follows the effect the pedal holds.
    QObject::connect(&core.parameters(), &ParameterModel::opened, main, [this] {
        if (m_library && m_library->isVisible())
            m_library->showEntries();
    });
}

RestoreBackupWindow *EditorApp::restoreBackupWindow()
{
    if (!m_restoreBackup)
        m_restoreBackup = std::make_unique<RestoreBackupWindow>(m_core->backupStore(), m_core->presetLoader());
    return m_restoreBackup.get();
}

PresetLibraryWindow *EditorApp::presetLibraryWindow()
{
    if (!m_library)
        m_library = std::make_unique<PresetLibraryWindow>(m_core->library());
    return m_library.get();
}
