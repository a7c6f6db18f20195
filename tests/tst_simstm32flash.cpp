// A third-party flashing tool against strellx-pedal-sim on its
// pseudo-terminal: stm32flash must identify the part, write and verify a
// firmware image, write the firmware-number record and start the firmware,
// after which the pedal reports the flashed firmware number. This one runs
// in real time (two external programs), so the simulator is started with
// --fast to keep it to a couple of seconds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray firmwareImage()
{
    QFile file(QStringLiteral(":/res/FIRMWARE_4"));
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    QByteArray bytes(41356, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + (i >> 7)) & 0xFF);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sends `request` on the terminal and collects the answer until `expected`
// bytes have come or half a second has passed; sends it once more when
// nothing came (the firmware may still have been starting after Go).
QByteArray exchangeOnTerminal(const QByteArray &path, const QByteArray &request, int expected)
{
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return {};
    termios tio {};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    QByteArray answer;
    for (int attempt = 0; attempt < 2 && answer.isEmpty(); ++attempt) {
        if (::write(fd, request.constData(), size_t(request.size())) != request.size())
            break;
        QElapsedTimer timer;
        timer.start();
        while (answer.size() < expected && timer.elapsed() < 500) {
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
                char buffer[256];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    answer.append(buffer, int(n));
            }
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

class TestSimStm32flash : public QObject
{
    Q_OBJECT

private slots:
    void flashesThroughPseudoTerminal();
};

void TestSimStm32flash::flashesThroughPseudoTerminal()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("stm32flash"));
    if (tool.isEmpty())
        QSKIP("stm32flash is not installed");
    const QString simulator
        = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../strellx-pedal-sim"))
              .absoluteFilePath();
    if (!QFileInfo::exists(simulator))
        QSKIP("strellx-pedal-sim has not been built");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray image = firmwareImage();
    const QString imagePath = dir.filePath(QStringLiteral("firmware.bin"));
    const QString recordPath = dir.filePath(QStringLiteral("record.bin"));
    QVERIFY(writeFile(imagePath, image));
    QVERIFY(writeFile(recordPath, QByteArray::fromHex("0000000000000004")));

    QProcess sim;
    sim.start(simulator,
        { QStringLiteral("--bootloader"), QStringLiteral("--fast"), QStringLiteral("--latency"), QStringLiteral("0"),
            QStringLiteral("--firmware"), QStringLiteral("3") });
    QVERIFY2(sim.waitForStarted(5000), qPrintable(sim.errorString()));
    const auto stopSimulator = qScopeGuard([&sim] {
        sim.kill();
        sim.waitForFinished(5000);
    });
    QByteArray firstLine;
    while (!firstLine.contains('\n') && sim.waitForReadyRead(5000))
        firstLine += sim.readAllStandardOutput();
    const QByteArray terminal = firstLine.left(firstLine.indexOf('\n')).trimmed();
    QVERIFY2(terminal.startsWith("/dev/"), firstLine.constData());

    const auto runTool = [&](const QStringList &arguments) {
        QProcess flash;
        flash.setProcessChannelMode(QProcess::MergedChannels);
        flash.start(tool, arguments);
        const bool finished = flash.waitForFinished(60000);
        const QByteArray output = flash.readAll();
        if (!finished)
            flash.kill();
        return std::make_pair(finished && flash.exitStatus() == QProcess::NormalExit ? flash.exitCode() : -1, output);
    };

    // A pseudo-terminal keeps no parity flag: the tool must not ask for 8e1.
    const auto [writeCode, writeOutput]
        = runTool({ QStringLiteral("-b"), QStringLiteral("115200"), QStringLiteral("-m"), QStringLiteral("8n1"),
            QStringLiteral("-w"), imagePath, QStringLiteral("-v"), QString::fromLocal8Bit(terminal) });
    QVERIFY2(writeCode == 0, writeOutput.constData());
    QVERIFY2(writeOutput.contains("0x0410"), writeOutput.constData());
    QVERIFY2(writeOutput.contains("Wrote and verified address 0x08000000")
            || writeOutput.contains("Wrote and verified address 0x08000100"),
        writeOutput.constData());

    // The record of which firmware this is, then Go. The bootloader is still
    // synchronised, so the tool's 7F gets the NACK it takes for that.
    const auto [goCode, goOutput] = runTool({ QStringLiteral("-b"), QStringLiteral("115200"), QStringLiteral("-m"),
        QStringLiteral("8n1"), QStringLiteral("-S"), QStringLiteral("0x0801FC00"), QStringLiteral("-w"), recordPath,
        QStringLiteral("-v"), QStringLiteral("-g"), QStringLiteral("0x08000000"), QString::fromLocal8Bit(terminal) });
    QVERIFY2(goCode == 0, goOutput.constData());
    QVERIFY2(goOutput.contains("Starting execution at address 0x08000000... done."), goOutput.constData());

    // The restarted firmware reports the flashed number.
    const QByteArray expected("255\r\n255\r\n255\r\n4\r\n");
    QCOMPARE(exchangeOnTerminal(terminal, QByteArray::fromHex("0600"), int(expected.size())), expected);
}

QTEST_GUILESS_MAIN(TestSimStm32flash)
#include "tst_simstm32flash.moc"
