// Showing the parameter window beside the main window.
#include "shell/ui/TformMain.h"

#include "editor/ui/TformFXParameters.h"

bool TformMain::showParameterWindow(const QString &caption)
{
    TformFXParameters *window = m_windows.fxParameters;
    if (!window)
        return false;
    // Every show starts from an empty window.
    if (window->isVisible())
        window->close();
    const QRect main = frameGeometry();
    window->move(main.left() + main.width(), main.top());
    if (!window->showForEffect())
        return false;
    window->setWindowTitle(caption);
    window->show();
    window->setFixedSize(420, window->windowHeight());
    return true;
}
