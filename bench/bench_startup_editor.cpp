// The editor's start-up as main() runs it (application object, services,
// the seven windows, attached bridges listed), reporting the main window's
// first show and first paint through StartupProbe. The probe has to be on
// the window before it is shown, so the windows are created first and the
// main window shown right after: the same work in the same order.

#include "StartupProbe.h"

#include "link/Clock.h"
#include "link/SerialPortBackend.h"
#include "shell/ui/DesktopPlatform.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/TformMain.h"
#include "shell/ui/WidgetDialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Strell X Editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Strell X Editor"));
    QApplication::setOrganizationName(QStringLiteral("Tavrin"));

    RealClock clock;
    WidgetDialogs dialogs;
    DesktopPlatform platform;
    std::vector<std::shared_ptr<UsbBackend>> backends { std::make_shared<SerialPortBackend>() };
    // Nothing listens on the discard port: the version check, a second after
    // start, could not slow anything down anyway.
    EditorApp editor(clock, dialogs, platform, backends, QStringLiteral("http://127.0.0.1:9"));
    StartupProbe probe(sinceMain);
    editor.start(false);
    editor.main->installEventFilter(&probe);
    editor.main->show();
    return app.exec();
}
