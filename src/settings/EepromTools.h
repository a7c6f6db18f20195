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

    // The read request, with the dump taken here as it comes instead of
    // being left to the pedal's own messages: for a program that wants the
    // content rather than the console's lines. Waits up to FirstByteMs for
    // the dump to start and then as long as bytes keep coming (a gap of
    // GapMs ends it). Ok with the memory's 16,384 bytes; otherwise the wait's
    // status (TimedOut also for an answer that is no dump) and the dump's
    // bytes that came.
    static constexpr int FirstByteMs = 4000;
    static constexpr int GapMs = 500;
    struct Content
    {
        WaitStatus status = WaitStatus::Ok;
        QByteArray bytes;
    };
    QCoro::Task<Content> readContent(Exchange &exchange, const QString &i2cAddress);

signals:
    // While readContent() gathers the dump: bytes received of `total`.
    void contentProgress(int received, int total);

private:
    PedalSession &m_session;
    DiagnosticLog &m_log;
};
