#include "tformFXInfo.h"

#include "editor/ui/TformFXParameters.h"
#include "shell/RunState.h"
#include "shell/ui/TformMain.h"

#include <QUrl>
#include <QWebEngineView>

tformFXInfo::tformFXInfo(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_main(main)
{
    setObjectName(QStringLiteral("tformFXInfo"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(612, 640);
}

QString tformFXInfo::pageAddress() const
{
    return m_ctx.websiteBase + QStringLiteral("/download/strellx/fxinfo/") + m_ctx.state.selectedEffectName
        + QStringLiteral("-info.html");
}

void tformFXInfo::createWebView()
{
    if (WebBrowser1)
        return;
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(8, 8, 596, 627);
    WebBrowser1->show();
}

void tformFXInfo::showEvent(QShowEvent *event)
{
    createWebView();
    QWidget::showEvent(event);
}

void tformFXInfo::showDescription()
{
    // Closing first brings the window back to the front at its new place
    // when it was already open for another effect.
    if (isVisible())
        close();

    if (const QWidget *parameters = m_main.windows().fxParameters) {
        const QRect frame = parameters->frameGeometry();
        move(frame.x() + frame.width(), frame.y());
    }
    show();
    setWindowTitle(m_ctx.state.selectedEffectName);

    // The name goes into the address as the user sees it; QUrl only encodes
    // what HTTP cannot carry (a blank becomes %20, "+" and "-" stay).
    m_lastAddress = pageAddress();
    createWebView();
    WebBrowser1->setUrl(QUrl(m_lastAddress));
}
