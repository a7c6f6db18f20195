/*
 * Sends the pedal's EEPROM erase and read commands for an I2C address and logs each command's
 * text. The QString overloads open their own exchange and send nothing when none is granted. The
 * Exchange overloads run inside a caller's exchange and return the send's status. readContent()
 * writes the read command directly and gathers the dump itself, reporting progress through
 * contentProgress as bytes arrive.
 */
#include "EepromTools.h"

#include "core/DiagnosticLog.h"
#include "protocol/PedalCommands.h"
#include "protocol/PedalEventReader.h"

EepromTools::EepromTools(PedalSession &session, DiagnosticLog &log, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_log(log)
{
}

QCoro::Task<> EepromTools::erase(QString i2cAddress)
{
    Exchange exchange = co_await m_session.begin();
    if (exchange)
        co_await erase(exchange, i2cAddress);
}

QCoro::Task<> EepromTools::read(QString i2cAddress)
{
    Exchange exchange = co_await m_session.begin();
    if (exchange)
        co_await read(exchange, i2cAddress);
}

QCoro::Task<WaitStatus> EepromTools::erase(Exchange &exchange, const QString &i2cAddress)
{
    const PedalCommand erase = PedalCommands::eraseEeprom(i2cAddress);
    m_log.printLine(QStringLiteral("erase message: ") + erase.text());
    co_return co_await exchange.send(erase);
}

QCoro::Task<WaitStatus> EepromTools::read(Exchange &exchange, const QString &i2cAddress)
{
    const PedalCommand read = PedalCommands::readEeprom(i2cAddress);
    m_log.printLine(read.text());
    // The pedal sends the memory's content meanwhile; it is read as one of
    // the pedal's own messages once the line is free again.
    co_return co_await exchange.send(read);
}

QCoro::Task<EepromTools::Content> EepromTools::readContent(Exchange &exchange, const QString &i2cAddress)
{
    const PedalCommand read = PedalCommands::readEeprom(i2cAddress);
    m_log.printLine(read.text());
    exchange.writeCommand(read);

    constexpr int total = PedalEventReader::EepromDumpSize;
    Clock &clock = m_session.clock();
    QByteArray received;
    // Only the first wait gets FirstByteMs. Each arrival then moves the deadline to GapMs from
    // that moment, so a dump that starts at 3.9 s must keep arriving with gaps under 0.5 s.
    qint64 deadline = clock.nowUs() + qint64(FirstByteMs) * 1000;
    WaitStatus status = WaitStatus::Ok;
    while (received.size() < total) {
        status = co_await exchange.waitForBytes(deadline);
        if (status != WaitStatus::Ok)
            break;
        received += exchange.read();
        // Clamped to total, so extra bytes never report more than total.
        emit contentProgress(int(qMin<qsizetype>(received.size(), total)), total);
        deadline = clock.nowUs() + qint64(GapMs) * 1000;
    }
    // Whatever came beyond the dump belongs to nothing the caller waits for.
    if (received.size() >= total)
        exchange.purgeReceive();
    Content content;
    // The first byte must be the dump marker; any other answer counts as no dump.
    const bool isDump = !received.isEmpty() && quint8(received.at(0)) == PedalEventReader::EepromDumpByte;
    if (status == WaitStatus::Ok && isDump && received.size() >= total) {
        // mid(1, EepromSize) drops the marker and anything past the memory's size.
        content.bytes = received.mid(1, PedalEventReader::EepromSize);
        m_log.printLine(QStringLiteral("EEPROM %1 read: %2 bytes").arg(i2cAddress).arg(content.bytes.size()));
    } else {
        // The loop leaves with Ok only when enough bytes came, so an Ok here means the answer was
        // not a dump, and it is reported as TimedOut.
        content.status = status == WaitStatus::Ok ? WaitStatus::TimedOut : status;
        // A partial dump keeps its bytes without the marker; an answer that is no dump gives no
        // bytes.
        content.bytes = isDump ? received.mid(1) : QByteArray();
        m_log.printLine(
            QStringLiteral("EEPROM %1 read: %2 of %3 bytes came").arg(i2cAddress).arg(received.size()).arg(total));
    }
    co_return content;
}
