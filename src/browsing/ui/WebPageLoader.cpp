#include "WebPageLoader.h"

#include "browsing/ui/WebPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace WebPageLoader {

QStringList candidates()
{
    const QString named = qEnvironmentVariable("STRELLX_WEBVIEW_MODULE");
    if (!named.isEmpty())
        return {named};
    const QDir here(QCoreApplication::applicationDirPath());
    const QString file = QStringLiteral("strellx-webview.so");
    return {here.filePath(QStringLiteral(STRELLX_WEBVIEW_INSTALL_RELDIR "/") + file),
            here.filePath(QStringLiteral("plugins/") + file), here.filePath(QStringLiteral("../plugins/") + file)};
}

WebPage *create(QWidget *parent, QString *reason)
{
    // The web engine draws with a context it shares with Qt's, which exists
    // only when the program asked for it before its QApplication.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        if (reason)
            *reason = QCoreApplication::translate(
                "WebPageLoader", "the program was started without shared OpenGL contexts");
        return nullptr;
    }
    QString problem
        = QCoreApplication::translate("WebPageLoader", "the web view module (strellx-webview) is not installed");
    for (const QString &path : candidates()) {
        if (!QFileInfo(path).isFile())
            continue;
        QPluginLoader loader(QFileInfo(path).absoluteFilePath());
        auto *factory = qobject_cast<WebPageFactory *>(loader.instance());
        if (factory)
            return factory->create(parent);
        problem = QCoreApplication::translate("WebPageLoader", "the web view module could not be loaded (%1)")
                      .arg(loader.errorString());
    }
    if (reason)
        *reason = problem;
    return nullptr;
}

} // namespace WebPageLoader
