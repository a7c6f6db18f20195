#include "core/Clock.h"
#include "core/ui/WindowFitting.h"
#include "shell/ui/DesktopPlatform.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/WidgetDialogs.h"
#include "sim/SimulatedBackend.h"
#include "sim/ui/PedalFrontPanel.h"
#include "transport/SerialPortBackend.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLoggingCategory>
#include <QUrl>

#include <cstdio>

namespace {

struct Options
{
    bool simulate = false;
    QStringList ports;
    QString website = DefaultWebsiteBase;
};

// The command line, read before any window exists, so that --help and
// --version answer on a machine without a display. nullopt with `exitCode`
// set when the program is to end here.
std::optional<Options> parseCommandLine(int argc, char *argv[], int &exitCode)
{
    QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Editor of the Strell X effects pedal.\n"
        "The debug console's lines also go to the logging category \"strellx.console\", off on the\n"
        "terminal unless QT_LOGGING_RULES turns it on, e.g. QT_LOGGING_RULES=\"strellx.*.debug=true\"."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"), QStringLiteral("List a simulated pedal beside any attached bridges."));
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("Also list this serial port as a bridge (repeatable)."), QStringLiteral("PATH"));
    const QCommandLineOption website(QStringLiteral("website"),
        QStringLiteral("Base address of the maker's web site, for the version check and "
                       "the effect pages (a mirror, or a test server)."),
        QStringLiteral("URL"), DefaultWebsiteBase);
    parser.addOptions({ simulate, port, website });

    if (!parser.parse(probe.arguments())) {
        std::fprintf(
            stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(parser.errorText()));
        exitCode = 2;
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        exitCode = 0;
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
            qPrintable(QCoreApplication::applicationVersion()));
        exitCode = 0;
        return std::nullopt;
    }
    const QUrl site(parser.value(website));
    if (!site.isValid() || (site.scheme() != QLatin1String("http") && site.scheme() != QLatin1String("https"))) {
        std::fprintf(stderr, "%s: --website needs an http or https address, not \"%s\"\n",
            qPrintable(QCoreApplication::applicationName()), qPrintable(parser.value(website)));
        exitCode = 2;
        return std::nullopt;
    }
    Options options;
    options.simulate = parser.isSet(simulate);
    options.ports = parser.values(port);
    options.website = parser.value(website);
    while (options.website.endsWith(QLatin1Char('/')))
        options.website.chop(1);
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("strellx-editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(STRELLX_VERSION_MAJOR).arg(STRELLX_VERSION_MINOR).arg(STRELLX_VERSION_PATCH));
    // The debug console's lines are for the console and the run's log file;
    // the terminal stays quiet unless QT_LOGGING_RULES asks for them.
    QLoggingCategory::setFilterRules(QStringLiteral("strellx.*.debug=false"));

    int exitCode = 0;
    const std::optional<Options> options = parseCommandLine(argc, argv, exitCode);
    if (!options)
        return exitCode;

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Strell X Editor"));
    // The desktop matches the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("audio.tavrin.StrellXEditor"));
    QIcon icon;
    for (const char *size : { "16", "32", "48", "128", "256" })
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);

    RealClock clock;
    WidgetDialogs dialogs;
    DesktopPlatform platform;
    std::vector<std::shared_ptr<UsbBackend>> backends;
    backends.push_back(std::make_shared<SerialPortBackend>());
    for (const QString &path : options->ports)
        backends.push_back(std::make_shared<SerialPortBackend>(path));
    std::shared_ptr<SimulatedBackend> sim;
    if (options->simulate) {
        sim = std::make_shared<SimulatedBackend>(clock);
        // A pedal fresh from the shop holds an effect, so there is something
        // to edit at once.
        sim->pedal().setStoredEffect(5, 3);
        backends.push_back(sim);
    }

    EditorCore::Options coreOptions;
    coreOptions.websiteBase = options->website;
    EditorApp editor(clock, dialogs, platform, backends, coreOptions);
    editor.start();
    // The simulated pedal's front panel, below the main window: the space to
    // its right belongs to the parameter and information windows.
    std::unique_ptr<PedalFrontPanel> panel;
    if (sim) {
        panel = std::make_unique<PedalFrontPanel>(*sim);
        const QRect mainFrame = editor.mainWindow()->frameGeometry();
        WindowFitting::place(panel.get(), QPoint(mainFrame.left(), mainFrame.bottom() + 8), panel->sizeHint());
        panel->show();
    }
    return app.exec();
}
