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

    void showDescription();
    QString pageAddress() const;
    QString lastAddress() const { return m_lastAddress; }

    // Created when the window is first shown, so that the editor starts fast.
    QWebEngineView *WebBrowser1 = nullptr;

private:
    AppContext &m_ctx;
    TformMain &m_main;
    QString m_lastAddress;
};
