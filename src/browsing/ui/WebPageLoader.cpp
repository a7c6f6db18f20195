#include "WebPageLoader.h"

#include "browsing/ui/WebPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPluginLoader>

// Qt's global share context, which the web engine draws with. Qt makes it at
// start when Qt::AA_ShareOpenGLContexts is set, which costs every start the
// loading and setting up of OpenGL (a third of the editor's start-up); the
// editor makes it here instead, just before the web engine is first loaded,
// through the function Qt's own start uses (exported by QtGui, declared in
// its private headers).
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

void provideShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(qApp);
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace

namespace WebPageLoader {

QStringList candidates()
{
    const QString named = qEnvironmentVariable("STRELLX_WEBVIEW_MODULE");
    if (!named.isEmpty())
        return { named };
    const QDir here(QCoreApplication::applicationDirPath());
    const QString file = QStringLiteral("strellx-webview.so");
    return { here.filePath(QStringLiteral(STRELLX_WEBVIEW_INSTALL_RELDIR "/") + file),
        here.filePath(QStringLiteral("plugins/") + file), here.filePath(QStringLiteral("../plugins/") + file) };
}

WebPage *create(QWidget *parent, QString *reason)
{
    provideShareContext();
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
