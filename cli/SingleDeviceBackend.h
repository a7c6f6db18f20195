#pragma once

#include "transport/UsbBackend.h"

#include <memory>

// One bridge out of a backend that may list several: the command line links
// exactly the pedal it chose, so the transport sees only that one.
class SingleDeviceBackend : public UsbBackend
{
public:
    SingleDeviceBackend(std::shared_ptr<UsbBackend> source, const QByteArray &serialNumber);

    QList<UsbDeviceInfo> devices() override;
    std::unique_ptr<UsbDevice> open(const QByteArray &serialNumber, FtStatus &status) override;
    QString openProblem() const override { return m_source->openProblem(); }

private:
    std::shared_ptr<UsbBackend> m_source;
    QByteArray m_serialNumber;
};
