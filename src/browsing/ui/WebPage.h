#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

// A web page view, made by a module loaded the first time a page is shown,
// so that the web engine is neither linked into the editor nor started with
// it. The module (strellx-webview) is built from plugins/webview/.
class WebPage
{
public:
    virtual ~WebPage() = default;
    // The view; owned by the parent the factory was given.
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    // Called once a load has ended: ok, or the reason it failed.
    virtual void onLoadFinished(std::function<void(bool ok, const QString &reason)> handler) = 0;
};

class WebPageFactory
{
public:
    virtual ~WebPageFactory() = default;
    virtual WebPage *create(QWidget *parent) = 0;
};

#define WebPageFactory_iid "audio.tavrin.StrellXEditor.WebPageFactory/1.0"
Q_DECLARE_INTERFACE(WebPageFactory, WebPageFactory_iid)
