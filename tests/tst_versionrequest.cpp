// The version request against a web site on the loopback address that
// answers the way a broken or hostile one would: without end, too slowly,
// elsewhere, or with bytes the editor must not choke on.
#include "updates/VersionRequest.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// How the site answers: `head` at once (status line, headers, maybe a body),
// then `piece` every `intervalMs`, `pieces` times (-1: without end), then it
// closes; a head alone is followed by the close it announces, if any. "PORT"
// in the head stands for the site's port.
struct Script
{
    QByteArray head;
    QByteArray piece;
    int intervalMs = 0;
    int pieces = 0;
};

QByteArray answerHead(const QByteArray &statusLine, const QByteArray &headers)
{
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Connection: close\r\n\r\n";
}

QByteArray fixed(const QByteArray &statusLine, const QByteArray &body)
{
    return answerHead(statusLine, "Content-Length: " + QByteArray::number(body.size()) + "\r\n") + body;
}

// Serves `script` for every path but two: /real answers "1.7", /hop
// redirects there.
class HostileSite : public QObject
{
public:
    explicit HostileSite(const Script &script)
        : m_script(script)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }

    QStringList requestLines;

private:
    void serve(QTcpSocket *socket)
    {
        auto *request = new QByteArray;
        connect(socket, &QObject::destroyed, this, [request] { delete request; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray line = request->left(request->indexOf("\r\n"));
            request->clear();
            requestLines << QString::fromLatin1(line);
            const QByteArray path = line.split(' ').value(1);
            if (path == "/real" || path == "/hop") {
                socket->write(path == "/real" ? fixed("200 OK", "1.7")
                                              : answerHead("302 Found", "Location: /real\r\nContent-Length: 0\r\n"));
                socket->disconnectFromHost();
                return;
            }
            QByteArray head = m_script.head;
            socket->write(head.replace("PORT", QByteArray::number(port())));
            if (m_script.pieces == 0) {
                if (m_script.head.contains("Connection: close"))
                    socket->disconnectFromHost();
                return;
            }
            auto *timer = new QTimer(socket);
            auto *left = new int(m_script.pieces);
            connect(timer, &QObject::destroyed, [left] { delete left; });
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, left] {
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    return;
                }
                // Only as fast as the client takes it: the site's own buffer stays small.
                if (socket->bytesToWrite() > 1024 * 1024)
                    return;
                socket->write(m_script.piece);
                if (*left > 0 && --*left == 0)
                    socket->disconnectFromHost();
            });
            timer->start(m_script.intervalMs);
        });
    }

    Script m_script;
    QTcpServer m_server;
};

} // namespace

Q_DECLARE_METATYPE(Script)

class TestVersionRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileSites_data();
    void hostileSites();
};

void TestVersionRequest::initTestCase()
{
    // The loopback site must be reached directly, whatever proxy the machine has.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestVersionRequest::hostileSites_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("limitMs"); // the request's overall limit
    QTest::addColumn<int>("withinMs"); // when the request must have ended
    QTest::addColumn<QString>("failure"); // empty for an answer; "PORT": the site's port
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("requests");

    const int full = VersionRequest::AnswerLimitMs;
    const QByteArray k64(64 * 1024, '7');
    const QString tooLarge = QStringLiteral("the web site's answer is larger than 64 KiB");
    const QStringList one { "GET /v HTTP/1.1" };

    QTest::newRow("endless body, huge length announced")
        << Script { answerHead("200 OK", "Content-Length: 1000000000000\r\n"), k64, 10, -1 } << full << 3000 << tooLarge
        << 0 << QString() << QByteArray() << one;
    QTest::newRow("endless body, no length") << Script { answerHead("200 OK", ""), k64, 10, -1 } << full << 3000
                                             << tooLarge << 0 << QString() << QByteArray() << one;
    // Sent as fast as it goes.
    QTest::newRow("100 MB body") << Script { answerHead("200 OK", "Content-Length: 100000000\r\n"), k64, 0,
        100000000 / int(k64.size()) + 1 }
                                 << full << 3000 << tooLarge << 0 << QString() << QByteArray() << one;
    // Left open: the body has no end the client could wait for.
    QTest::newRow("one byte over, no length") << Script { "HTTP/1.1 200 OK\r\n\r\n" + k64 + "7" } << full << 3000
                                              << tooLarge << 0 << QString() << QByteArray() << one;
    QTest::newRow("exactly 64 KiB") << Script { fixed("200 OK", k64) } << full << 3000 << QString() << 200
                                    << QStringLiteral("OK") << k64 << one;

    // Every byte resets a transfer timeout; only the overall limit ends this.
    QTest::newRow("one byte a second") << Script { answerHead("200 OK", "Content-Length: 100\r\n"), "1", 1000, 100 }
                                       << 2000 << 3000 << QStringLiteral("the web site did not answer within 2 seconds")
                                       << 0 << QString() << QByteArray() << one;

    QTest::newRow("redirect to another host")
        << Script { answerHead("302 Found", "Location: http://localhost:PORT/real\r\nContent-Length: 0\r\n") } << full
        << 3000
        << QStringLiteral("the web site sent the request on to another site (http://localhost:PORT), which is not "
                          "followed")
        << 0 << QString() << QByteArray() << one;
    QTest::newRow("redirect to another scheme")
        << Script { answerHead("301 Moved", "Location: https://127.0.0.1:PORT/real\r\nContent-Length: 0\r\n") } << full
        << 3000
        << QStringLiteral("the web site sent the request on to another site (https://127.0.0.1:PORT), which is not "
                          "followed")
        << 0 << QString() << QByteArray() << one;
    QTest::newRow("two redirects within the host")
        << Script { answerHead("302 Found", "Location: /hop\r\nContent-Length: 5\r\n") + "moved" } << full << 3000
        << QString() << 200 << QStringLiteral("OK") << QByteArray("1.7")
        << QStringList { "GET /v HTTP/1.1", "GET /hop HTTP/1.1", "GET /real HTTP/1.1" };
    QTest::newRow("redirect loop") << Script { "HTTP/1.1 302 Found\r\nLocation: /v\r\nContent-Length: 0\r\n\r\n" }
                                   << full << 3000
                                   << QStringLiteral("the web site redirected the request more than 5 times") << 0
                                   << QString() << QByteArray() << QStringList(6, "GET /v HTTP/1.1");

    // Answers like these are the caller's to judge, not errors of the request.
    QTest::newRow("not UTF-8") << Script { fixed("200 OK",
        "\xff\xfe"
        "1.7\xc0") } << full << 3000
                               << QString() << 200 << QStringLiteral("OK")
                               << QByteArray("\xff\xfe"
                                             "1.7\xc0")
                               << one;
    QTest::newRow("10,000-digit version") << Script { fixed("200 OK", QByteArray(10000, '9')) } << full << 3000
                                          << QString() << 200 << QStringLiteral("OK") << QByteArray(10000, '9') << one;
    QTest::newRow("503 with a 5,000-character reason")
        << Script { fixed("503 " + QByteArray(5000, 'x'), "busy") } << full << 3000 << QString() << 503
        << QString(199, QLatin1Char('x')) + QChar(0x2026) << QByteArray("busy") << one;
}

void TestVersionRequest::hostileSites()
{
    QFETCH(Script, script);
    QFETCH(int, limitMs);
    QFETCH(int, withinMs);
    QFETCH(QString, failure);
    QFETCH(int, status);
    QFETCH(QString, statusText);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, requests);

    HostileSite site(script);
    VersionRequest request(site.base() + QStringLiteral("/v"), nullptr, limitMs);
    QSignalSpy finished(&request, &VersionRequest::finished);
    QElapsedTimer clock;
    clock.start();
    request.start();
    QVERIFY(finished.wait(limitMs + 5000));
    const qint64 ms = clock.elapsed();
    QTest::qWait(50); // a late second answer would show here

    QCOMPARE(finished.size(), 1);
    const WebAnswer answer = finished.first().first().value<WebAnswer>();
    QCOMPARE(answer.failure, QString(failure).replace(QLatin1String("PORT"), QString::number(site.port())));
    QCOMPARE(answer.answered, failure.isEmpty());
    QCOMPARE(answer.statusCode, status);
    QCOMPARE(answer.statusText, statusText);
    QCOMPARE(answer.body, body);
    QVERIFY2(ms < withinMs, qPrintable(QStringLiteral("ended after %1 ms").arg(ms)));
    QVERIFY2(request.bytesBuffered() <= VersionRequest::BodyLimitBytes,
        qPrintable(QStringLiteral("held %1 bytes").arg(request.bytesBuffered())));
    QCOMPARE(site.requestLines, requests);
}

QTEST_GUILESS_MAIN(TestVersionRequest)
#include "tst_versionrequest.moc"
