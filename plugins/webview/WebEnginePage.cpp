// The web view module: the editor loads it the first time it shows an
// effect's page, so the web engine starts only then.
#include "browsing/ui/WebPage.h"

#include <QObject>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

namespace {

class WebEnginePage : public WebPage
{
public:
    explicit WebEnginePage(QWidget *parent)
        : m_view(new QWebEngineView(parent))
    {
        // The connections end with this object (m_context), which the editor
        // may drop before the view itself goes.
        QObject::connect(m_view, &QWebEngineView::loadFinished, &m_context, [this](bool ok) {
            if (m_handler)
                m_handler(ok, ok ? QString() : m_lastError);
        });
        QObject::connect(
            m_view->page(), &QWebEnginePage::loadingChanged, &m_context, [this](const QWebEngineLoadingInfo &info) {
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                    m_lastError = info.errorString();
            });
    }

    QWidget *widget() override { return m_view; }
    void load(const QUrl &url) override
    {
        m_lastError = QStringLiteral("the page could not be loaded");
        m_view->setUrl(url);
    }
    QUrl url() const override { return m_view->url(); }
    void onLoadFinished(std::function<void(bool, const QString &)> handler) override { m_handler = std::move(handler); }

private:
    QObject m_context;
    QWebEngineView *m_view;
    QString m_lastError;
    std::function<void(bool, const QString &)> m_handler;
};

} // namespace

class WebEnginePageFactory : public QObject, public WebPageFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebPageFactory_iid)
    Q_INTERFACES(WebPageFactory)

public:
    WebPage *create(QWidget *parent) override { return new WebEnginePage(parent); }
};

#include "WebEnginePage.moc"
