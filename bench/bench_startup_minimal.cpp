// The yardstick of start-up: a minimal Qt Widgets window, started the way
// the editor starts (application object, then a window shown), reporting its
// first show and first paint through StartupProbe.

#include "StartupProbe.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello")));
    window.resize(320, 200);
    StartupProbe probe(sinceMain);
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}
