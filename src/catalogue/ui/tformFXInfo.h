#pragma once

#include "shell/AppContext.h"

#include <QWidget>

class QWebEngineView;
class TformMain;

// The effect information window: the maker's description page of the
// selected effect in a web view beside the parameter window.
class tformFXInfo : public QWidget
{
    Q_OBJECT
public:
    tformFXInfo(AppContext &ctx, TformMain &main, QWidget *parent = nullptr);

    // Closes the window if open, places it at the parameter window's right
    // edge, shows it captioned with the selected effect and loads its page.
    void showDescription();
    // The description page of `selectedEffectName`, the name put in unchanged.
    QString pageAddress() const;
    // The address last given to the web view.
    QString lastAddress() const { return m_lastAddress; }

    // Created when the window is first shown, so that the editor starts fast
    // and a run that never asks for a description starts no web engine.
    QWebEngineView *WebBrowser1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createWebView();

    AppContext &m_ctx;
    TformMain &m_main;
    QString m_lastAddress;
};
