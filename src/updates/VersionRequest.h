#pragma once

#include "protocol/WaitLimits.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// What the web site answered to one GET: either an HTTP answer (any status)
// or the reason no answer came.
struct WebAnswer
{
    bool answered = false; // an HTTP status line arrived
    int statusCode = 0;
    QString statusText; // the reason phrase, e.g. "Not Found", at most ReasonLimit characters
    QByteArray body; // at most the body limit
    QString failure; // why no answer came (no network, unknown host, too slow, too large)
};

// Asks the maker's web site for one page without ever blocking: start()
// sends the GET, finished() brings the answer. Whatever the site does, the
// request ends within its time limit and holds no more than its body limit:
//  - the body is taken as it arrives and the transfer is given up once more
//    than the limit has come or the Content-Length announces more;
//  - one limit runs from start() to the last byte, so a site that sends a
//    byte now and then is given up as surely as one that sends nothing;
//  - a redirect is followed only to the same scheme and host, a few times.
// What the body says (a version, an error page, bytes that are not text) is
// for the caller to judge.
class VersionRequest : public QObject
{
    Q_OBJECT

public:
    // A slow site still answers well within this; a dead one is given up.
    static constexpr int AnswerLimitMs = WaitLimits::VersionCheckMs;
    // A version number is a few bytes; an error page a few KiB.
    static constexpr qint64 BodyLimitBytes = 64 * 1024;
    static constexpr int MaxRedirects = 5;
    // Enough for any real reason phrase, little enough for a menu item.
    static constexpr int ReasonLimit = 200;

    explicit VersionRequest(const QString &address, QObject *parent = nullptr, int limitMs = AnswerLimitMs,
        qint64 bodyLimitBytes = BodyLimitBytes);
    ~VersionRequest() override;

    // Sends the request; finished() follows exactly once, also for an
    // address that is not valid (after start() has returned). Only the first
    // call does anything.
    void start();

    QString address() const { return m_address; }
    // The most body bytes this request has held at any time.
    qint64 bytesBuffered() const { return m_peakBuffered; }

signals:
    void finished(const WebAnswer &answer);

private:
    void get(const QUrl &url);
    void onMetaData();
    void onReadyRead();
    void onReplyFinished();
    bool followRedirect(); // true when the reply was a redirect, followed or refused
    bool takeBody(); // false when the body went over the limit
    QString tooLarge() const;
    void fail(const QString &why);
    void finish(WebAnswer answer);

    QString m_address;
    QUrl m_url;
    int m_limitMs;
    qint64 m_bodyLimit;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_limitTimer;
    QByteArray m_body;
    qint64 m_peakBuffered = 0;
    int m_redirects = 0;
    bool m_started = false;
    bool m_done = false;
};
