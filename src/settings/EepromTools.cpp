#include "EepromTools.h"

#include "core/DiagnosticLog.h"
#include "protocol/PedalCommands.h"

EepromTools::EepromTools(PedalSession &session, DiagnosticLog &log, QObject *parent)
    : QObject(parent), m_session(session), m_log(log)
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
