// The serial backend on a real serial port (a pseudo-terminal): what the
// editor writes reaches the far side whole and in order, also when the
// terminal takes only part of a write at once; and a port that exists but
// cannot be opened (held by another program, or closed to this user) makes
// Scan and Link say which, and what helps.
#include "support/CoreFixture.h"

#include "transport/PortProblem.h"
#include "transport/SerialPortBackend.h"

#include <QSocketNotifier>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A terminal pair whose other end nobody reads; the editor opens `path`.
struct Terminal
{
    Terminal()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~Terminal()
    {
        if (master >= 0) {
            ::close(master);
            ::close(slave);
        }
    }
    int master = -1;
    int slave = -1;
    QString path;
};

// What opening `path` says as a user without rights to it. Run as root, the
// open happens in a child process that has given its rights up.
QString problemWithoutPermission(const QString &path)
{
    if (::chmod(QFile::encodeName(path).constData(), 0) != 0)
        return QStringLiteral("chmod failed");
    if (::geteuid() != 0) {
        SerialPortBackend backend(path);
        FtStatus status = FT_OK;
        return backend.open("x", status) ? QStringLiteral("opened") : backend.openProblem();
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return QStringLiteral("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        QByteArray answer = "rights kept";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            SerialPortBackend backend(path);
            FtStatus status = FT_OK;
            answer = backend.open("x", status) ? QByteArray("opened") : backend.openProblem().toUtf8();
        }
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray answer;
    char buffer[1024];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, n);
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return QString::fromUtf8(answer);
}

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void writesArriveWholeAndInOrder();
    void portInUse();
    void permissionDenied();
    void lockFiles_data();
    void lockFiles();
};

void TestSerialPort::writesArriveWholeAndInOrder()
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
    termios raw {};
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
    for (const QByteArray &bytes : { small, large, small }) {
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

// A second editor (or any program using Qt's or the UUCP lock) on the port.
void TestSerialPort::portInUse()
{
    Terminal terminal;
    QVERIFY(!terminal.path.isEmpty());
    SerialPortBackend first(terminal.path);
    FtStatus status = FT_DEVICE_NOT_FOUND;
    const std::unique_ptr<UsbDevice> held = first.open("x", status);
    QVERIFY(held);

    CoreFixture fx({ std::make_shared<SerialPortBackend>(terminal.path) });
    fx.start();
    fx.core().link().scanAndLink();
    QVERIFY(fx.settle());

    QCOMPARE(fx.dialogs.informations.size(), 1);
    const QString message = fx.dialogs.informations.first();
    QVERIFY2(message.startsWith(
                 QStringLiteral("The pedal's port %1 is in use by another program (lock file ").arg(terminal.path)),
        qPrintable(message));
    // The holder is named by its process number and program.
    QVERIFY2(message.contains(QStringLiteral(", process %1 \"%2\")")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QCoreApplication::applicationName())),
        qPrintable(message));
    QVERIFY(message.endsWith(QStringLiteral("Close that program (or the other Strell X Editor), then link again "
                                            "with Connection > Scan and Link.")));
    QVERIFY(fx.log().contains(message));
    QVERIFY(!fx.core().transport().isOpen());
    QVERIFY(fx.core().actions().isEnabled(EditorActions::Scan));
}

void TestSerialPort::permissionDenied()
{
    Terminal terminal;
    QVERIFY(!terminal.path.isEmpty());
    const QString problem = problemWithoutPermission(terminal.path);
    QCOMPARE(problem, PortProblem::permissionDenied(terminal.path));
    // Both fixes are named.
    QVERIFY(problem.contains(QStringLiteral("udev rule")));
    QVERIFY(problem.contains(QStringLiteral("\"dialout\"")));
    QVERIFY(problem.contains(terminal.path));
}

void TestSerialPort::lockFiles_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("content"); // empty: no lock file
    QTest::addColumn<QString>("message");

    const QString tail = QStringLiteral(". Close that program (or the other Strell X Editor), then link again with "
                                        "Connection > Scan and Link.");
    QTest::newRow("Qt's lock") << "/dev/ttyUSB0" << QByteArray("4321\nminicom\nhost\n")
                               << "The pedal's port /dev/ttyUSB0 is in use by another program (lock file "
                                  "%1/LCK..ttyUSB0, process 4321 \"minicom\")"
            + tail;
    // A number beyond any process: the name cannot be looked up.
    QTest::newRow("UUCP lock, padded number") << "/dev/pts/3" << QByteArray("  99999999\n")
                                              << "The pedal's port /dev/pts/3 is in use by another program (lock "
                                                 "file %1/LCK..pts_3, process 99999999)"
            + tail;
    QTest::newRow("unreadable number") << "/dev/ttyUSB1" << QByteArray("\x01\x02\x03\x04")
                                       << "The pedal's port /dev/ttyUSB1 is in use by another program (lock file "
                                          "%1/LCK..ttyUSB1)"
            + tail;
    QTest::newRow("no lock file") << "/dev/ttyUSB2" << QByteArray()
                                  << "The pedal's port /dev/ttyUSB2 is in use by another program" + tail;
}

void TestSerialPort::lockFiles()
{
    QFETCH(QString, port);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    QTemporaryDir folder;
    if (!content.isEmpty()) {
        QString name = port.mid(5);
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        QFile lockFile(folder.filePath(QStringLiteral("LCK..") + name));
        QVERIFY(lockFile.open(QIODevice::WriteOnly));
        lockFile.write(content);
    }
    PortProblem::Lock lock;
    const bool found = PortProblem::findLock(port, lock, { folder.path() });
    QCOMPARE(found, !content.isEmpty());
    QCOMPARE(PortProblem::inUse(port, found ? &lock : nullptr), message.arg(folder.path()));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
