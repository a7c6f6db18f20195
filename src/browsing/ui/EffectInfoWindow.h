#pragma once

#include <QString>
#include <QWidget>

class QWebEngineView;
class RunState;

// The effect information window: the maker's description page of the
// selected effect in a web view, beside the parameter window.
class EffectInfoWindow : public QWidget
{
    Q_OBJECT
public:
    EffectInfoWindow(RunState &state, const QString &websiteBase, QWidget *parent = nullptr);

    // Closes the window if open, places its left edge at `rightOf`'s right
    // edge and its top at `rightOf`'s top, shows it captioned with the
    // selected effect and loads its page.
    void showDescription(const QRect &rightOf);
    // The description page of the selected effect, the name put in unchanged.
    QString pageAddress() const;
    // The address last given to the web view.
    QString lastAddress() const { return m_lastAddress; }
    QWebEngineView *webView() const { return m_webView; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createWebView();

    RunState &m_state;
    QString m_websiteBase;
    QString m_lastAddress;
    // Created when the window is first shown, so that the editor starts fast
    // and a run that never asks for a description starts no web engine.
    QWebEngineView *m_webView = nullptr;
};
