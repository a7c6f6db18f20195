#pragma once

#include "session/PedalSession.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class DiagnosticLog;

// The two EEPROM tools of the debug console: erase one of the pedal's
// settings memories (I2C address 50 or 51), or have the pedal send its
// content back. Neither waits for an answer: the dump arrives later as one of
// the pedal's own messages. Each keeps the line for its pause, 100 ms after
// an erase and 4 s after a read request, during which the pedal sends.
class EepromTools : public QObject
{
    Q_OBJECT
public:
    EepromTools(PedalSession &session, DiagnosticLog &log, QObject *parent = nullptr);

    // The console's buttons; the address is the two hex digits picked (none
    // picked leaves the address byte out).
    QCoro::Task<> erase(QString i2cAddress);
    QCoro::Task<> read(QString i2cAddress);

    // The same within an exchange that already holds the line.
    QCoro::Task<WaitStatus> erase(Exchange &exchange, const QString &i2cAddress);
    QCoro::Task<WaitStatus> read(Exchange &exchange, const QString &i2cAddress);

private:
    PedalSession &m_session;
    DiagnosticLog &m_log;
};
