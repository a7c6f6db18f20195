#include "VersionRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

VersionRequest::VersionRequest(const QString &address, QObject *parent, int limitMs)
    : QObject(parent), m_address(address), m_limitMs(limitMs)
{
}

void VersionRequest::start()
{
    const QUrl url(m_address);
    if (!url.isValid() || url.scheme().isEmpty()) {
        WebAnswer answer;
        answer.failure = QStringLiteral("the address %1 is not valid").arg(m_address);
        QTimer::singleShot(0, this, [this, answer] { emit finished(answer); });
        return;
    }
    m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_limitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &VersionRequest::complete);
}

void VersionRequest::complete()
{
    WebAnswer answer;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        answer.answered = true;
        answer.statusCode = status.toInt();
        answer.statusText
            = QString::fromUtf8(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        answer.body = m_reply->readAll();
    } else {
        answer.failure = (m_reply->error() == QNetworkReply::OperationCanceledError
                          || m_reply->error() == QNetworkReply::TimeoutError)
            ? QStringLiteral("the web site did not answer within %1 seconds").arg(m_limitMs / 1000)
            : m_reply->errorString();
    }
    m_reply->deleteLater();
    m_reply = nullptr;
    emit finished(answer);
}
