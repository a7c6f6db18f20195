#pragma once

#include <QElapsedTimer>
#include <QObject>

// Watches a window for its first show and first paint during start-up;
// prints "shown <ms>" and "painted <ms>" (milliseconds since main() began)
// on standard output and ends the process at the first paint, so that the
// parent measures start-up and nothing else.
class StartupProbe : public QObject
{
public:
    explicit StartupProbe(const QElapsedTimer &sinceMain)
        : m_sinceMain(sinceMain)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QElapsedTimer &m_sinceMain;
    bool m_shown = false;
};
