#include "core/Clock.h"
#include "shell/ui/DesktopPlatform.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/WidgetDialogs.h"
#include "sim/SimulatedBackend.h"
#include "sim/ui/PedalFrontPanel.h"
#include "transport/SerialPortBackend.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    // The effect information page's web engine shares its context with Qt's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Strell X Editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Strell X Editor"));
    QApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(STRELLX_VERSION_MAJOR)
                                            .arg(STRELLX_VERSION_MINOR)
                                            .arg(STRELLX_VERSION_PATCH));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Editor of the Strell X effects pedal"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption simulate(QStringLiteral("simulate"),
                                QStringLiteral("List a simulated pedal beside any attached bridges."));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Also list this serial port as a bridge."),
                            QStringLiteral("PATH"));
    parser.addOption(simulate);
    parser.addOption(port);
    parser.process(app);

    RealClock clock;
    WidgetDialogs dialogs;
    DesktopPlatform platform;
    std::vector<std::shared_ptr<UsbBackend>> backends;
    backends.push_back(std::make_shared<SerialPortBackend>());
    if (parser.isSet(port))
        backends.push_back(std::make_shared<SerialPortBackend>(parser.value(port)));
    std::shared_ptr<SimulatedBackend> sim;
    if (parser.isSet(simulate)) {
        sim = std::make_shared<SimulatedBackend>(clock);
        // A pedal fresh from the shop holds an effect, so there is something
        // to edit at once.
        sim->pedal().setStoredEffect(5, 3);
        backends.push_back(sim);
    }

    EditorApp editor(clock, dialogs, platform, backends);
    editor.start();
    // The simulated pedal's front panel, below the main window: the space to
    // its right belongs to the parameter and information windows.
    std::unique_ptr<PedalFrontPanel> panel;
    if (sim) {
        panel = std::make_unique<PedalFrontPanel>(*sim);
        const QRect mainFrame = editor.mainWindow()->frameGeometry();
        panel->move(mainFrame.left(), mainFrame.bottom() + 8);
        panel->show();
    }
    return app.exec();
}
