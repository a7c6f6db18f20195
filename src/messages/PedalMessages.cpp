/*
 * Turns bytes the session reads between exchanges into log lines, dialogs and typed signals. The
 * constructor subscribes to the session's unsolicitedRead and receiveDiscarded signals. Each read
 * is logged, fed with the clock's current time to m_reader, and every event it returns is
 * dispatched by kind. The reader is reset whenever the session discards received bytes, so a
 * partly read message never joins bytes from a later read.
 */
#include "PedalMessages.h"

#include "core/DiagnosticLog.h"
#include "core/UserDialogs.h"
#include "session/PedalSession.h"

PedalMessages::PedalMessages(PedalSession &session, DiagnosticLog &log, UserDialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_log(log)
    , m_dialogs(dialogs)
{
    connect(&m_session, &PedalSession::unsolicitedRead, this, &PedalMessages::handleRead);
    // A message half read is gone with the bytes an exchange threw away.
    connect(&m_session, &PedalSession::receiveDiscarded, this, [this] { m_reader.reset(); });
}

// Builds the string one character per byte. Bytes 0 to 127 keep their Latin-1 character and higher
// bytes become ?, so 0x41 0xC3 gives A?.
QString PedalMessages::asciiText(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        text[i] = b > 127 ? QLatin1Char('?') : QLatin1Char(char(b));
    }
    return text;
}

void PedalMessages::handleRead(const QByteArray &bytes)
{
    m_log.printLine(QStringLiteral("Data(ASCII): ") + asciiText(bytes));
    // One read can yield any number of events, and they are handled in the order returned.
    const QList<PedalEventReader::Event> events = m_reader.feed(bytes, m_session.clock().nowMs());
    for (const PedalEventReader::Event &event : events)
        handle(event);
}

void PedalMessages::handle(const PedalEventReader::Event &event)
{
    switch (event.kind) {
    case PedalEventReader::Kind::BankReport:
        emit bankReported(event.number);
        break;
    case PedalEventReader::Kind::EffectReport:
        emit effectReported(event.number);
        break;
    case PedalEventReader::Kind::MalformedReport: {
        // The pedal's own reports carry no line ends; lines are an answer
        // that came after its exchange had given up waiting.
        if (event.bytes.contains('\r') || event.bytes.contains('\n')) {
            m_log.printLine(QStringLiteral("late answer dropped: ") + asciiText(event.bytes));
            break;
        }
        // Malformed text that starts with the digit 0 is called a bank report, and anything else
        // an effect report.
        const QString what = event.bytes.startsWith('0') ? QStringLiteral("a bank") : QStringLiteral("an effect");
        m_dialogs.information(tr("The pedal sent %1 report that is not a number: ").arg(what) + asciiText(event.bytes));
        break;
    }
    case PedalEventReader::Kind::UploadComplete:
        emit uploadCompleted();
        break;
    case PedalEventReader::Kind::ControlChange:
        emit controlChanged(event.source, event.index, event.value);
        break;
    case PedalEventReader::Kind::EepromDump:
        logDump(event.bytes);
        break;
    case PedalEventReader::Kind::DroppedPartial:
        m_log.printLine(QStringLiteral("incomplete pedal message dropped: %1 bytes").arg(event.bytes.size()));
        break;
    }
}

void PedalMessages::logDump(const QByteArray &dump)
{
    // Logs EepromSize bytes starting after the dump's first byte, each as its decimal address and
    // two uppercase hex digits; address 3 holding 0x0a logs as 3: 0A. A dump the reader sees as
    // erased also raises a dialog.
    for (int p = 0; p < PedalEventReader::EepromSize; ++p)
        m_log.printLine(QStringLiteral("%1: %2").arg(p).arg(quint8(dump.at(p + 1)), 2, 16, QLatin1Char('0')).toUpper());
    if (PedalEventReader::isErasedDump(dump))
        m_dialogs.information(tr("Memory Erased"));
}
