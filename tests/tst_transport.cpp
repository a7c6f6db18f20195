// The transport: vendor-style operations over a backend, error texts, the
// fixed buffers and the line settings.
#include "support/FakeBackend.h"
#include "support/TestSupport.h"

#include "transport/UsbSerialTransport.h"

#include <QTest>

class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    // The expected text is appended to the function name as it stands, so each text carries its
    // own leading characters. Codes 1 to 17 have fixed texts.
    void statusTexts_data()
    {
        QTest::addColumn<quint32>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1u << " - Invalid handle...";
        QTest::newRow("2") << 2u << " - Device not found...";
        QTest::newRow("3") << 3u << " - Device not opened...";
        QTest::newRow("4") << 4u << " - General IO error...";
        QTest::newRow("5") << 5u << " - Insufficient resources...";
        QTest::newRow("6") << 6u << " - Invalid parameter...";
        QTest::newRow("7") << 7u << " - Invalid baud rate...";
        QTest::newRow("8") << 8u << " Device not opened for erase...";
        QTest::newRow("9") << 9u << " Device not opened for write...";
        QTest::newRow("10") << 10u << " - Failed to write...";
        QTest::newRow("11") << 11u << " - EEPROM read failed...";
        QTest::newRow("12") << 12u << " - EEPROM write failed...";
        QTest::newRow("13") << 13u << " - EEPROM erase failed...";
        QTest::newRow("14") << 14u << " - EEPROM not present...";
        QTest::newRow("15") << 15u << " - EEPROM not programmed...";
        QTest::newRow("16") << 16u << " - Invalid arguments...";
        QTest::newRow("17") << 17u << " - Other error ...";
        // Unknown codes name their number instead of showing an empty box.
        QTest::newRow("18") << 18u << " - Unknown error (status 18)...";
    }

    void statusTexts()
    {
        QFETCH(quint32, status);
        QFETCH(QString, text);
        RecordingDialogs dialogs;
        UsbSerialTransport t(&dialogs);
        // With errors shown, which is the default here, a report gives one information box.
        t.reportError(QStringLiteral("FT_Write"), status);
        QCOMPARE(dialogs.informations, QStringList { QStringLiteral("FT_Write") + text });
        // After setShowErrors(false) the same report adds no box, so the count stays at 1.
        t.setShowErrors(false);
        t.reportError(QStringLiteral("FT_Write"), status);
        QCOMPARE(dialogs.informations.size(), 1);
    }

    void failedCallsOnClosedHandle()
    {
        RecordingDialogs dialogs;
        UsbSerialTransport t(&dialogs);
        // No device is open, so the write sends 0 bytes and reports an FT_Write error.
        QCOMPARE(t.write(3), 0u);
        QCOMPARE(t.queryQueueStatus(), FT_INVALID_HANDLE);
        QCOMPARE(t.read(), 0u); // its queue query fails silently
        // Exactly two boxes, because the read adds none of its own.
        QCOMPARE(dialogs.informations,
            (QStringList { "FT_Write - Invalid handle...", "FT_GetQueueStatus - Invalid handle..." }));
    }

    void openAbsentDeviceSilently()
    {
        RecordingDialogs dialogs;
        auto backend = std::make_shared<FakeBackend>();
        UsbSerialTransport t(&dialogs);
        t.addBackend(backend);
        t.setShowErrors(false);
        // An absent serial gives FT_DEVICE_NOT_FOUND. With errors off, dialogs.shown stays empty.
        QCOMPARE(t.openBySerialNumber(QStringLiteral("NOPE")), FT_DEVICE_NOT_FOUND);
        QVERIFY(dialogs.shown.isEmpty());
        t.setShowErrors(true);
        t.openBySerialNumber(QStringLiteral("NOPE"));
        // With errors on, the same open reports under the name Open_USB_Device_By_Serial_Number.
        QCOMPARE(dialogs.informations, QStringList { "Open_USB_Device_By_Serial_Number - Device not found..." });
    }

    void serialCutTo49Bytes()
    {
        auto backend = std::make_shared<FakeBackend>();
        // The serial is 60 characters, and only a device named by its first 49 exists, so the open
        // succeeds only if the transport cuts it to 49.
        const QByteArray serial(60, 'S');
        backend->add(serial.left(49));
        UsbSerialTransport t;
        t.addBackend(backend);
        QCOMPARE(t.openBySerialNumber(QString::fromLatin1(serial)), FT_OK);
        QCOMPARE(t.openSerialBuffer(), serial.left(49));
        // The backend was asked to open exactly one serial, the cut one.
        QCOMPARE(backend->openedSerials, QList<QByteArray> { serial.left(49) });
    }

    void enumeration()
    {
        auto a = std::make_shared<FakeBackend>();
        auto b = std::make_shared<FakeBackend>();
        a->add("A1", "FT230X Basic UART");
        b->add("B1", "Other bridge");
        UsbSerialTransport t;
        // Backends are counted together in the order added, so index 0 is A1 and index 1 is B1
        // from the second backend.
        t.addBackend(a);
        t.addBackend(b);
        QCOMPARE(t.countDevices(), FT_OK);
        QCOMPARE(t.deviceCount(), 2u);
        // querySerialNumber and queryDescription both leave their result in the same
        // deviceInfoText.
        QCOMPARE(t.querySerialNumber(1), FT_OK);
        QCOMPARE(t.deviceInfoText(), QByteArray("B1"));
        QCOMPARE(t.queryDescription(0), FT_OK);
        QCOMPARE(t.deviceInfoText(), QByteArray("FT230X Basic UART"));
        // A failed query leaves the text as it was.
        t.setShowErrors(false);
        // Index 7 is beyond the two devices, so the query fails.
        QCOMPARE(t.querySerialNumber(7), FT_DEVICE_NOT_FOUND);
        QCOMPARE(t.deviceInfoText(), QByteArray("FT230X Basic UART"));
    }

    void readBufferSemantics()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("S");
        UsbSerialTransport t;
        t.addBackend(backend);
        QCOMPARE(t.openBySerialNumber(QStringLiteral("S")), FT_OK);

        device->queue("ABCDEF");
        // read returns the number of bytes copied into the receive buffer.
        QCOMPARE(t.read(), 6u);
        QCOMPARE(t.read(), 0u); // nothing queued: buffer untouched
        QCOMPARE(QByteArray(t.receiveBuffer(), 6), QByteArray("ABCDEF"));
        device->queue("12");
        QCOMPARE(t.read(), 2u);
        // The second read overwrites from offset 0; the tail of the first stays.
        QCOMPARE(QByteArray(t.receiveBuffer(), 6), QByteArray("12CDEF"));
    }

    void writeSendsFromBufferStart()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("S");
        UsbSerialTransport t;
        t.addBackend(backend);
        t.openBySerialNumber(QStringLiteral("S"));
        // Four bytes are placed in the buffer, and write(3) must send only the first three.
        memcpy(t.sendBuffer(), "\x0A\x01\x00\x55", 4);
        QCOMPARE(t.write(3), 3u);
        QCOMPARE(device->written(), QByteArray::fromHex("0A0100"));
    }

    void lineSettings()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto device = backend->add("S");
        UsbSerialTransport t;
        t.addBackend(backend);
        t.openBySerialNumber(QStringLiteral("S"));
        // setLineSettings only chooses the mode; the apply calls send it to the device.
        t.setLineSettings(UsbSerialTransport::LineMode::Normal);
        t.applyBaudRate();
        t.applyDataCharacteristics();
        QCOMPARE(device->baud, 115200u);
        QCOMPARE(device->wordLength, quint8(8));
        QCOMPARE(device->stopBits, quint8(0));
        QCOMPARE(device->parity, quint8(0));

        device->baud = 1234; // marks that the next step does not set the speed
        // In Bootloader mode applyDataCharacteristics changes parity to 2 and keeps word length 8.
        // baudRate() still gives 115200, and the device's speed is left alone because
        // applyBaudRate is not called.
        t.setLineSettings(UsbSerialTransport::LineMode::Bootloader);
        t.applyDataCharacteristics();
        QCOMPARE(t.baudRate(), 115200u);
        QCOMPARE(device->baud, 1234u);
        QCOMPARE(device->parity, quint8(2));
        QCOMPARE(device->wordLength, quint8(8));
    }

    void openingAnotherClosesThePrevious()
    {
        auto backend = std::make_shared<FakeBackend>();
        auto first = backend->add("ONE");
        auto second = backend->add("TWO");
        UsbSerialTransport t;
        t.addBackend(backend);
        QCOMPARE(t.openBySerialNumber(QStringLiteral("ONE")), FT_OK);
        // Recorded to show that the second open gets a different handle.
        const quint32 firstHandle = t.deviceHandle();
        QCOMPARE(t.openBySerialNumber(QStringLiteral("TWO")), FT_OK);
        QVERIFY(first->closed);
        QVERIFY(!second->closed);
        QVERIFY(t.deviceHandle() != firstHandle);
        QCOMPARE(t.close(), FT_OK);
        QVERIFY(second->closed);
        // The handle is not reset by closing; calls on it now fail.
        QVERIFY(t.deviceHandle() != 0);
        t.setShowErrors(false);
        // A second close on the stale handle returns FT_INVALID_HANDLE. Errors are off, so no box
        // appears.
        QCOMPARE(t.close(), FT_INVALID_HANDLE);
    }
};

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
