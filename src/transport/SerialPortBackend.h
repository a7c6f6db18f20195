#pragma once

#include "transport/UsbBackend.h"

#include <QString>

// Bridges reached through the operating system's serial driver: every
// attached FTDI bridge (vendor id 0403), or one explicit port path given on
// the command line (a pseudo-terminal of the pedal simulator, another adapter).
//
// Failures of the serial driver are mapped onto the vendor's status codes:
//   port missing / vanished at open      -> FT_DEVICE_NOT_FOUND (2)
//   permission denied, port busy, other open failure -> FT_DEVICE_NOT_OPENED (3),
//     with openProblem() saying which in words
//   device unplugged while open (resource error), read failure -> FT_IO_ERROR (4)
//   write failure, or no byte taken for 2 s -> FT_FAILED_TO_WRITE_DEVICE (10)
// A device that is unplugged, fails to read or write, or takes no byte for
// 2 s announces itself lost.
//   baud rate refused                      -> FT_INVALID_BAUD_RATE (7)
//   data bits / parity / stop bits refused -> FT_INVALID_PARAMETER (6)
//   anything else                          -> FT_OTHER_ERROR (17)
class SerialPortBackend : public UsbBackend
{
public:
    // Without a path: all attached FTDI bridges. With a path: only that port.
    explicit SerialPortBackend(const QString &explicitPath = QString());

    QList<UsbDeviceInfo> devices() override;
    std::unique_ptr<UsbDevice> open(const QByteArray &serialNumber, FtStatus &status) override;
    QString openProblem() const override { return m_openProblem; }

private:
    QString m_explicitPath;
    QString m_openProblem;
};
