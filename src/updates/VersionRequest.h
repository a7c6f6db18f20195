#pragma once

#include "protocol/WaitLimits.h"

#include <QByteArray>
#include <QString>

// What the web site answered to one GET: either an HTTP answer (any status)
// or the reason no answer came.
struct WebAnswer
{
    bool answered = false; // an HTTP status line arrived
    int statusCode = 0;
    QString statusText; // the reason phrase, e.g. "Not Found"
    QByteArray body;
    QString failure; // why no answer came (no network, unknown host, too slow)
};

// Asks the maker's web site for one page and waits for the answer. The wait
// runs an event loop, so the windows keep painting and answering while the
// site takes its time, and it gives up after a limit so that a site that never
// answers cannot hold the editor for good.
class VersionRequest
{
public:
    // A slow site still answers well within this; a dead one is given up.
    static constexpr int AnswerLimitMs = WaitLimits::VersionCheckMs;

    explicit VersionRequest(const QString &address, int limitMs = AnswerLimitMs);

    WebAnswer get() const;
    QString address() const { return m_address; }

private:
    QString m_address;
    int m_limitMs;
};
