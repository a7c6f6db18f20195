#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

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

// Asks the maker's web site for one page without waiting for it: start()
// sends the request and finished() brings the answer.
class VersionRequest : public QObject
{
    Q_OBJECT
public:
    static constexpr int AnswerLimitMs = 15000;

    explicit VersionRequest(const QString &address, QObject *parent = nullptr, int limitMs = AnswerLimitMs);

    void start();
    QString address() const { return m_address; }

signals:
    void finished(const WebAnswer &answer);

private:
    void complete();

    QString m_address;
    int m_limitMs;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
};
