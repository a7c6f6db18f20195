#pragma once

#include <QByteArray>
#include <QString>

class UsbSerialTransport;

// A control change as the pedal sends it: AA, source, index, value high, low.
QByteArray controlChange(int source, int index, int value);

// Opens the bridge with `serial` as a link would, without the link exchange:
// normal line settings, baud rate and data characteristics. A bridge that
// will not open ends the test program.
void openBridgeDirectly(UsbSerialTransport &transport, const QString &serial);
