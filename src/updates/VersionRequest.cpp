#include "VersionRequest.h"

#include "files/BoundedFile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

VersionRequest::VersionRequest(const QString &address, QObject *parent, int limitMs, qint64 bodyLimitBytes)
    : QObject(parent)
    , m_address(address)
    , m_url(address)
    , m_limitMs(limitMs)
    , m_bodyLimit(qMax<qint64>(bodyLimitBytes, 0))
{
    m_limitTimer.setSingleShot(true);
    // A coarse timer may end the wait a twentieth early; the failure names the limit.
    m_limitTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_limitTimer, &QTimer::timeout, this,
        [this] { fail(tr("the web site did not answer within %1 seconds").arg(m_limitMs / 1000)); });
}

VersionRequest::~VersionRequest()
{
    // Dropped mid-transfer (the window closes): nothing is reported any more.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void VersionRequest::start()
{
    if (m_started)
        return;
    m_started = true;

    if (!m_url.isValid() || m_url.scheme().isEmpty()) {
        WebAnswer answer;
        answer.failure = tr("the address %1 is not valid").arg(m_address);
        // Reported from the event loop, like every other answer, so the
        // caller may connect after start() as well as before.
        QMetaObject::invokeMethod(
            this, [this, answer] { finish(answer); }, Qt::QueuedConnection);
        return;
    }

    m_manager = new QNetworkAccessManager(this);
    m_limitTimer.start(m_limitMs);
    get(m_url);
}

void VersionRequest::get(const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirects are followed here, one GET per hop, after the check in
    // onReplyFinished(). Qt's user-verified policy would do the same, but
    // Qt 6.4 runs a second hop's follow twice and ends without an answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Asked for as it is: a compressed body could unpack to far more than
    // it weighs on the wire before the limit sees a byte of it.
    request.setRawHeader("Accept-Encoding", "identity");

    m_reply = m_manager->get(request);
    // Qt holds no more of the body than this until it is taken.
    m_reply->setReadBufferSize(qMax<qint64>(m_bodyLimit, 1));
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &VersionRequest::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &VersionRequest::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &VersionRequest::onReplyFinished);
}

void VersionRequest::onMetaData()
{
    // A body announced larger than the limit is not waited for.
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > m_bodyLimit)
        fail(tooLarge());
}

void VersionRequest::onReadyRead()
{
    if (!takeBody())
        fail(tooLarge());
}

bool VersionRequest::takeBody()
{
    const qint64 room = m_bodyLimit - m_body.size();
    if (room > 0)
        m_body += m_reply->read(room);
    m_peakBuffered = qMax<qint64>(m_peakBuffered, m_body.size());
    // A byte beyond the limit is left in the reply, where it only shows
    // that there is more.
    return m_reply->bytesAvailable() == 0;
}

bool VersionRequest::followRedirect()
{
    static const QList<int> redirects { 301, 302, 303, 307, 308 };
    const QVariant target = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!target.isValid() || !redirects.contains(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
        return false;

    const QUrl next = m_reply->url().resolved(target.toUrl());
    if (next.scheme().compare(m_url.scheme(), Qt::CaseInsensitive) != 0
        || next.host().compare(m_url.host(), Qt::CaseInsensitive) != 0) {
        const QString site
            = next.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                  .toDisplayString()
                  .left(ReasonLimit);
        fail(tr("the web site sent the request on to another site (%1), which is not followed")
                 .arg(site.isEmpty() ? tr("an invalid address") : site));
        return true;
    }
    if (++m_redirects > MaxRedirects) {
        fail(tr("the web site redirected the request more than %1 times").arg(MaxRedirects));
        return true;
    }
    // Whatever the redirect itself carried is not the answer.
    m_body.clear();
    m_reply->disconnect(this);
    m_reply->deleteLater();
    get(next);
    return true;
}

void VersionRequest::onReplyFinished()
{
    if (!takeBody()) {
        fail(tooLarge());
        return;
    }
    if (followRedirect())
        return;

    WebAnswer answer;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        answer.answered = true;
        answer.statusCode = status.toInt();
        answer.statusText
            = QString::fromUtf8(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        if (answer.statusText.size() > ReasonLimit) {
            answer.statusText.truncate(ReasonLimit - 1);
            if (answer.statusText.back().isHighSurrogate())
                answer.statusText.chop(1);
            answer.statusText += QChar(0x2026); // "…"
        }
        answer.body = m_body;
    } else {
        answer.failure = m_reply->errorString();
    }
    finish(answer);
}

QString VersionRequest::tooLarge() const
{
    return tr("the web site's answer is larger than %1").arg(BoundedFile::sizeText(m_bodyLimit));
}

void VersionRequest::fail(const QString &why)
{
    WebAnswer answer;
    answer.failure = why;
    finish(answer);
}

void VersionRequest::finish(WebAnswer answer)
{
    if (m_done)
        return;
    m_done = true;
    m_limitTimer.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_body = QByteArray();
    emit finished(answer);
}
