#include "EffectInfoWindow.h"

#include "session/RunState.h"

#include <QUrl>
#include <QWebEngineView>

EffectInfoWindow::EffectInfoWindow(RunState &state, const QString &websiteBase, QWidget *parent)
    : QWidget(parent), m_state(state), m_websiteBase(websiteBase)
{
    setObjectName(QStringLiteral("tformFXInfo"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(612, 640);
}

QString EffectInfoWindow::pageAddress() const
{
    return m_websiteBase + QStringLiteral("/download/strellx/fxinfo/") + m_state.selectedEffectName()
        + QStringLiteral("-info.html");
}

void EffectInfoWindow::createWebView()
{
    if (m_webView)
        return;
    m_webView = new QWebEngineView(this);
    m_webView->setObjectName(QStringLiteral("WebBrowser1"));
    m_webView->setGeometry(8, 8, 596, 627);
    m_webView->show();
}

void EffectInfoWindow::showEvent(QShowEvent *event)
{
    createWebView();
    QWidget::showEvent(event);
}

void EffectInfoWindow::showDescription(const QRect &rightOf)
{
    // Closing first brings the window back to the front at its new place
    // when it was already open for another effect.
    if (isVisible())
        close();
    move(rightOf.x() + rightOf.width(), rightOf.y());
    show();
    setWindowTitle(m_state.selectedEffectName());

    // The name goes into the address as the user sees it; QUrl only encodes
    // what HTTP cannot carry (a blank becomes %20, "+" and "-" stay).
    m_lastAddress = pageAddress();
    createWebView();
    m_webView->setUrl(QUrl(m_lastAddress));
}
