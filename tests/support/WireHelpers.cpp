#include "WireHelpers.h"

#include "link/D2XXUnit.h"

#include <QtGlobal>

QByteArray controlChange(int source, int index, int value)
{
    QByteArray m;
    m.append(char(0xAA));
    m.append(char(source));
    m.append(char(index));
    m.append(char((value >> 8) & 0xFF));
    m.append(char(value & 0xFF));
    return m;
}

void openBridgeDirectly(D2XXUnit &transport, const QString &serial)
{
    if (transport.Open_USB_Device_By_Serial_Number(serial) != FT_OK)
        qFatal("cannot open the bridge");
    transport.SetLineSettings(D2XXUnit::LineMode::Normal);
    transport.SetUsbBaudRate();
    transport.SetUsbDataCharacteristics();
}
