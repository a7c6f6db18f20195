/*
 * Builds a control-change message byte by byte, and opens a bridge transport directly before
 * setting its line, baud rate and data characteristics in turn.
 */
#include "WireHelpers.h"

#include "transport/UsbSerialTransport.h"

#include <QtGlobal>

QByteArray controlChange(int source, int index, int value)
{
    QByteArray m;
    m.append(char(0xAA));
    m.append(char(source));
    m.append(char(index));
    // The value takes two bytes, high first: 700 gives 02 then BC.
    m.append(char((value >> 8) & 0xFF));
    m.append(char(value & 0xFF));
    return m;
}

void openBridgeDirectly(UsbSerialTransport &transport, const QString &serial)
{
    if (transport.openBySerialNumber(serial) != FT_OK)
        qFatal("cannot open the bridge");
    transport.setLineSettings(UsbSerialTransport::LineMode::Normal);
    transport.applyBaudRate();
    transport.applyDataCharacteristics();
}
