#include "EffectInfoWindow.h"

#include "browsing/ui/WebPage.h"
#include "browsing/ui/WebPageLoader.h"
#include "core/ui/WindowFitting.h"
#include "session/RunState.h"

#include <QTextBrowser>
#include <QUrl>

namespace {
// The page's margins inside the window (8, 8, 596 x 627 at its designed size).
const QMargins PageMargins(8, 8, 8, 5);
}

EffectInfoWindow::EffectInfoWindow(RunState &state, const QString &websiteBase, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_websiteBase(websiteBase)
{
    setObjectName(QStringLiteral("tformFXInfo"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(612, 640);
    m_localPage = new QTextBrowser(this);
    m_localPage->setObjectName(QStringLiteral("localPage"));
    m_localPage->setGeometry(rect().marginsRemoved(PageMargins));
    m_localPage->setOpenLinks(false);
    m_localPage->hide();
}

EffectInfoWindow::~EffectInfoWindow() = default;

QString EffectInfoWindow::pageAddress() const
{
    return m_websiteBase + QStringLiteral("/download/strellx/fxinfo/") + m_state.selectedEffectName()
        + QStringLiteral("-info.html");
}

void EffectInfoWindow::createWebView()
{
    if (m_pageTried)
        return;
    m_pageTried = true;
    m_page.reset(WebPageLoader::create(this, &m_moduleProblem));
    if (!m_page)
        return;
    QWidget *view = m_page->widget();
    view->setObjectName(QStringLiteral("WebBrowser1"));
    view->setGeometry(rect().marginsRemoved(PageMargins));
    view->show();
    m_page->onLoadFinished([this](bool ok, const QString &reason) {
        if (ok) {
            m_localPage->hide();
            m_page->widget()->show();
        } else {
            showLocalPage(reason);
        }
    });
}

void EffectInfoWindow::showLocalPage(const QString &reason)
{
    m_localPage->setHtml(
        tr("<h2>%1</h2><p>The description of this effect cannot be shown: %2.</p><p>It is on the "
           "maker's web site at<br>%3</p>")
            .arg(m_shownEffect.toHtmlEscaped(), reason.toHtmlEscaped(), m_lastAddress.toHtmlEscaped()));
    if (m_page)
        m_page->widget()->hide();
    m_localPage->show();
}

void EffectInfoWindow::resizeEvent(QResizeEvent *event)
{
    // A screen too small for the designed size gets a smaller window.
    m_localPage->setGeometry(rect().marginsRemoved(PageMargins));
    if (m_page)
        m_page->widget()->setGeometry(rect().marginsRemoved(PageMargins));
    QWidget::resizeEvent(event);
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
    WindowFitting::place(this, QPoint(rightOf.x() + rightOf.width(), rightOf.y()), QSize(612, 640));
    show();
    m_shownEffect = m_state.selectedEffectName();
    setWindowTitle(m_shownEffect);

    // The name goes into the address as the user sees it; QUrl only encodes
    // what HTTP cannot carry (a blank becomes %20, "+" and "-" stay).
    m_lastAddress = pageAddress();
    createWebView();
    if (!m_page) {
        showLocalPage(m_moduleProblem);
        return;
    }
    m_page->load(QUrl(m_lastAddress));
}
