/*
 * Receives one text answer within an exchange. It waits until a deadline for the first bytes, then
 * reads until a read comes back empty. It logs the byte count and the content, empties the receive
 * queue, and returns either the raw text or, in firmware mode, only the first byte as two
 * upper-case hex digits.
 */
#include "TextReply.h"

#include "core/DiagnosticLog.h"

namespace {

constexpr int QuietLineMs = 100;

void logReceived(DiagnosticLog &log, qsizetype count, const QString &text)
{
    log.printLine(QStringLiteral("num of bytes received: %1").arg(count));
    log.printLine(QStringLiteral("stringa_totale: ") + text);
}

} // namespace

QCoro::Task<TextReply> receiveTextReply(Exchange &exchange, DiagnosticLog &log, bool firmwareMode, int limitMs)
{
    TextReply reply;
    // The clock counts microseconds, so limitMs is scaled by 1000; for example, 500 ms gives a
    // deadline of now + 500,000 µs.
    const qint64 deadline = exchange.session().clock().nowUs() + qint64(limitMs) * 1000;
    reply.status = co_await exchange.waitForBytes(deadline);
    if (reply.status != WaitStatus::Ok) {
        // An abort returns without logging; a timeout or failure logs zero bytes and an empty
        // text.
        if (!isAbort(reply.status))
            logReceived(log, 0, QString());
        co_return reply;
    }

    // Every read is kept, so an answer split over several reads arrives whole.
    QByteArray received;
    for (;;) {
        const QByteArray got = exchange.read();
        // Outside firmware mode each read is followed by a 100 ms pause, so bytes still on the way
        // can arrive before the next read. An abort during the pause ends the reply with that
        // status and no text.
        if (!firmwareMode) {
            const WaitStatus quiet = co_await exchange.pause(QuietLineMs);
            if (isAbort(quiet)) {
                reply.status = quiet;
                co_return reply;
            }
        }
        // The first empty read ends the answer.
        if (got.isEmpty())
            break;
        received += got;
    }

    logReceived(log, received.size(),
        firmwareMode ? QString::fromLatin1(received.toHex().toUpper()) : QString::fromUtf8(received));
    exchange.purgeReceive();
    reply.text = firmwareMode ? received.left(1).toHex().toUpper() : received;
    co_return reply;
}
