// The editor's start-up as main() runs it (application object, services,
// the core and its windows), reporting the main window's first show and
// first paint through StartupProbe.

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
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Strell X Editor"));

    RealClock clock;
    WidgetDialogs dialogs;
    DesktopPlatform platform;
    std::vector<std::shared_ptr<UsbBackend>> backends { std::make_shared<SerialPortBackend>() };
    // Nothing listens on the discard port: the version check, a second after
    // start, could not slow anything down anyway.
    EditorCore::Options options;
    options.websiteBase = QStringLiteral("http://127.0.0.1:9");
    EditorApp editor(clock, dialogs, platform, backends, options);
    // On the application, so it sees the main window's first show and paint
    // whichever widget is painted first; the windows are started as main()
    // starts them (the bridges listed after the first paint).
    StartupProbe probe(sinceMain);
    app.installEventFilter(&probe);
    editor.start();
    return app.exec();
}
