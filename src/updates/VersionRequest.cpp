#include "VersionRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

VersionRequest::VersionRequest(const QString &address, int limitMs)
    : m_address(address)
    , m_limitMs(limitMs)
{
}

WebAnswer VersionRequest::get() const
{
    WebAnswer answer;
    const QUrl url(m_address);
    if (!url.isValid() || url.scheme().isEmpty()) {
        answer.failure = QStringLiteral("the address %1 is not valid").arg(m_address);
        return answer;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_limitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        answer.answered = true;
        answer.statusCode = status.toInt();
        answer.statusText
            = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        answer.body = reply->readAll();
    } else {
        answer.failure
            = (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            ? QStringLiteral("the web site did not answer within %1 seconds").arg(m_limitMs / 1000)
            : reply->errorString();
    }
    delete reply;
    return answer;
}
