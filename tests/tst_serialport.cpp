// The serial backend on a pseudo-terminal: what the editor writes reaches the
// far side whole and in order, also when the terminal takes only part of a
// write at once and the rest has to wait for it to drain.
#include "transport/SerialPortBackend.h"

#include <QSocketNotifier>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void writesArriveWholeAndInOrder()
    {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
        termios raw{};
        QVERIFY(tcgetattr(slave, &raw) == 0);
        cfmakeraw(&raw);
        QVERIFY(tcsetattr(slave, TCSANOW, &raw) == 0);

        SerialPortBackend backend(QString::fromLocal8Bit(name));
        const QList<UsbDeviceInfo> devices = backend.devices();
        QCOMPARE(devices.size(), 1);
        FtStatus status = FT_OTHER_ERROR;
        std::unique_ptr<UsbDevice> device = backend.open(devices.first().serialNumber, status);
        QCOMPARE(status, FT_OK);
        bool lost = false;
        connect(device.get(), &UsbDevice::lost, this, [&lost] { lost = true; });
        ::close(slave);

        QByteArray received;
        QVERIFY(fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) == 0);
        QSocketNotifier notifier(master, QSocketNotifier::Read);
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
                received.append(buffer, n);
        });

        // Far more than the terminal holds, every byte value among it.
        QByteArray large(200000, '\0');
        for (int i = 0; i < large.size(); ++i)
            large[i] = char((i * 7 + i / 256) & 0xFF);
        const QByteArray small = QByteArray::fromHex("31CE");
        QByteArray expected;
        for (const QByteArray &bytes : {small, large, small}) {
            quint32 written = 0;
            QCOMPARE(device->write(bytes.constData(), quint32(bytes.size()), written), FT_OK);
            QCOMPARE(written, quint32(bytes.size()));
            expected += bytes;
        }
        // A write into a full terminal is no lost device.
        QVERIFY(!lost);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), expected.size(), 10000);
        QCOMPARE(received, expected);
        QVERIFY(!lost);

        // Once the port has drained, a short write goes out at once again.
        received.clear();
        quint32 written = 0;
        QCOMPARE(device->write(small.constData(), quint32(small.size()), written), FT_OK);
        QTRY_COMPARE(received, small);
        QVERIFY(!lost);

        device->close();
        ::close(master);
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
