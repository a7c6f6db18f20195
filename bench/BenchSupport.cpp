#include "BenchSupport.h"

#include "protocol/WaitLimits.h"
#include "shell/ui/EditorApp.h"
#include "shell/ui/TformMain.h"
#include "sim/SimulatedBackend.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace Bench {

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // Every console line also goes to a logging category; a terminal full of
    // them would be timed along with the editor.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nstrellx.*=false"));
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wireSeconds(qint64 bytes, int bitsPerByte, int baud)
{
    return double(bytes) * bitsPerByte / baud;
}

void heading(const QString &title)
{
    std::printf("\n== %s\n", qPrintable(title));
    std::fflush(stdout);
}

void row(const QString &label, const QString &value)
{
    std::printf("  %-58s %s\n", qPrintable(label), qPrintable(value));
    std::fflush(stdout);
}

QString seconds(double s)
{
    return QStringLiteral("%1 s").arg(s, 0, 'f', 2);
}

QString millis(double s)
{
    return QStringLiteral("%1 ms").arg(s * 1000, 0, 'f', 1);
}

QString ratio(double r)
{
    return QStringLiteral("%1x").arg(r, 0, 'f', 2);
}

} // namespace Bench

HeadlessServices::HeadlessServices(Clock &c)
    : clock(c)
    , transport(&dialogs)
    , comm(transport, log, clock, state)
    , catalogue(log, dialogs)
    , ctx { clock, dialogs, log, transport, comm, platform, state, catalogue }
{
    platform.documents = dir.filePath(QStringLiteral("Documents"));
    platform.temp = dir.filePath(QStringLiteral("tmp"));
}

bool HeadlessServices::openFirstDevice()
{
    if (transport.GetFTDeviceCount() != FT_OK || transport.deviceCount == 0)
        return false;
    if (transport.GetFTDeviceSerialNo(0) != FT_OK)
        return false;
    return transport.Open_USB_Device_By_Serial_Number(QString::fromLatin1(transport.deviceInfoText)) == FT_OK;
}

bool HeadlessServices::synchroniseBootloader()
{
    // A pseudo-terminal may refuse even parity; the flashing goes on
    // regardless, as it does with a bridge that ignores the setting.
    transport.showTransportErrors = false;
    transport.SetLineSettings(D2XXUnit::LineMode::Bootloader);
    transport.SetUsbBaudRate();
    transport.SetUsbDataCharacteristics();
    state.firmwareUpgradeMode = true;
    transport.sendBuffer[0] = char(0x7F);
    transport.WriteUsbDevice(1);
    return comm.ReceiveTextReply(WaitLimits::BootloaderAckMs).text == "79";
}

SimulatedEditor::SimulatedEditor(Clock &clock, int effectNumber)
    : sim(std::make_shared<SimulatedBackend>(clock))
{
    platform.documents = dir.filePath(QStringLiteral("Documents"));
    platform.temp = dir.filePath(QStringLiteral("tmp"));
    sim->pedal().setStoredEffect(effectNumber);
    // Nothing listens on the discard port: the version check fails at once.
    app = std::make_unique<EditorApp>(clock, dialogs, platform, std::vector<std::shared_ptr<UsbBackend>> { sim },
        QStringLiteral("http://127.0.0.1:9"));
    app->start();
}

SimulatedEditor::~SimulatedEditor() = default;

bool SimulatedEditor::link()
{
    app->main->menuScanClick();
    return app->state.pedalLinked && app->transport.isOpen();
}
