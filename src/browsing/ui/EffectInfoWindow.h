#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QTextBrowser;
class RunState;
class WebPage;

// The effect information window: the maker's description page of the
// selected effect in a web view, beside the parameter window. When the page
// cannot be shown (no network, no web view module) a short local page says
// which effect it is and why.
class EffectInfoWindow : public QWidget
{
    Q_OBJECT
public:
    EffectInfoWindow(RunState &state, const QString &websiteBase, QWidget *parent = nullptr);
    ~EffectInfoWindow() override;

    // Closes the window if open, places its left edge at `rightOf`'s right
    // edge and its top at `rightOf`'s top, shows it captioned with the
    // selected effect and loads its page.
    void showDescription(const QRect &rightOf);
    // The description page of the selected effect, the name put in unchanged.
    QString pageAddress() const;
    // The address last given to the web view.
    QString lastAddress() const { return m_lastAddress; }
    // The web view; null until the window is first shown, or when the web
    // view module is missing.
    WebPage *webPage() const { return m_page.get(); }
    // The local page shown instead of the maker's, when that fails.
    QTextBrowser *localPage() const { return m_localPage; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createWebView();
    void showLocalPage(const QString &reason);

    RunState &m_state;
    QString m_websiteBase;
    QString m_lastAddress;
    QString m_shownEffect;
    // Created when the window is first shown, so that the editor starts fast
    // and a run that never asks for a description starts no web engine.
    std::unique_ptr<WebPage> m_page;
    bool m_pageTried = false;
    QString m_moduleProblem;
    QTextBrowser *m_localPage = nullptr;
};
