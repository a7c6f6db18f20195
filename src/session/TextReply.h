#pragma once

#include "session/PedalSession.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

class DiagnosticLog;

// An answer read as text: the stored effect's four lines, or in firmware
// upgrade mode the bootloader's first byte as two hex digits ("79").
struct TextReply
{
    WaitStatus status = WaitStatus::Ok;
    QByteArray text;
};

// Waits up to `limitMs` for the first bytes of an answer, then collects the
// whole answer: every read is kept, and the pedal's answer is complete when
// the line has been quiet for 100 ms (the pedal sends it in one go); a
// bootloader acknowledge is complete with the bytes that have come. Logs the
// byte count and the text, and empties the receive queue afterwards.
QCoro::Task<TextReply> receiveTextReply(Exchange &exchange, DiagnosticLog &log, bool firmwareMode, int limitMs);
