// The editor's start-up as main() runs it (application object, services,
// the core and its windows, attached bridges listed), reporting the main
// window's first show and first paint through StartupProbe. The probe has to
// be on the window before it is shown, so the windows are created first and
// the main window shown right after: the same work in the same order.

#include "StartupProbe.h"

#include "core/Clock.h"
#include "shell/ui/DesktopPlatform.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/WidgetDialogs.h"
#include "transport/SerialPortBackend.h"

#include <QApplication>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QCoreApplication::setApplicationName(QStringLiteral("strellx-editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QLoggingCategory::setFilterRules(QStringLiteral("strellx.*.debug=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Strell X Editor"));

    RealClock clock;
    WidgetDialogs dialogs;
    DesktopPlatform platform;
    std::vector<std::shared_ptr<UsbBackend>> backends{std::make_shared<SerialPortBackend>()};
    // Nothing listens on the discard port: the version check, a second after
    // start, could not slow anything down anyway.
    EditorCore::Options options;
    options.websiteBase = QStringLiteral("http://127.0.0.1:9");
    EditorApp editor(clock, dialogs, platform, backends, options);
    StartupProbe probe(sinceMain);
    editor.start(false);
    editor.mainWindow()->installEventFilter(&probe);
    editor.mainWindow()->show();
    return app.exec();
}
