#pragma once

#include "protocol/PedalEventReader.h"

#include <QObject>

class DiagnosticLog;
class PedalSession;
class UserDialogs;

// What the pedal sends on its own, read by the session while nobody holds
// the line: bank and effect changes made on the pedal, the end of an upload,
// its knobs and switches moving, and EEPROM dumps. Each read is logged as
// ASCII ("Data(ASCII): ..."), split into messages, and each message handed
// on by signal to whoever shows it.
class PedalMessages : public QObject
{
    Q_OBJECT
public:
    PedalMessages(PedalSession &session, DiagnosticLog &log, UserDialogs &dialogs, QObject *parent = nullptr);

    // Bytes as the log shows them: ASCII, every byte above 127 as "?".
    static QString asciiText(QByteArrayView bytes);

signals:
    void bankReported(int bank);
    void effectReported(int effectNumber);
    void uploadCompleted();
    // source 0..4 knobs, 5..10 switches, 11 expression; value 0..1023 or
    // 0 / not 0 for a switch.
    void controlChanged(int source, int index, int value);

private:
    void handleRead(const QByteArray &bytes);
    void handle(const PedalEventReader::Event &event);
    void logDump(const QByteArray &dump);

    PedalSession &m_session;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    PedalEventReader m_reader;
};
