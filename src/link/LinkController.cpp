/*
 * Drives the pedal link. scanAndLink and unlink each begin with an exchange from the session and
 * give up silently when none is granted; link and linkBySerialNumber open a bridge by its serial,
 * apply the line settings and switch the editor's actions between the unlinked, linked and
 * bootloader-ready sets. In firmware upgrade mode the link stops after the bootloader handshake,
 * instead of calling the identify hook and enabling the normal actions. Two clock timers handle
 * the end of a flash: the offer timer asks the user whether to link again, and the delay timer
 * then waits RestartMs before scanning. A lost device closes the transport and shows the unlinked
 * state with a message.
 */
#include "LinkController.h"

#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/StatusLine.h"
#include "core/UserDialogs.h"
#include "editor/ParameterModel.h"
#include "protocol/PedalCommands.h"
#include "protocol/WaitLimits.h"
#include "session/TextReply.h"
#include "settings/PedalSettings.h"

// Both timers run on the session's clock, so under a virtual clock the offer and the delay pass
// without any real waiting.
LinkController::LinkController(PedalSession &session, PedalSettings &settings, ParameterModel &parameters,
    DiagnosticLog &log, UserDialogs &dialogs, EditorActions &actions, StatusLine &status, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_settings(settings)
    , m_parameters(parameters)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_actions(actions)
    , m_status(status)
    , m_relinkOffer(session.clock(), 0)
    , m_relinkDelay(session.clock(), RestartMs)
{
    connect(&m_session, &PedalSession::deviceLost, this, &LinkController::onDeviceLost);
    connect(&m_relinkOffer, &ClockTimer::timeout, this, &LinkController::offerRelink);
    connect(&m_relinkDelay, &ClockTimer::timeout, this, [this] {
        // The delay timer stops itself before scanning, so isRelinkScheduled already reads false
        // while the scan runs.
        m_relinkDelay.stop();
        scanAndLink();
    });
}

QString LinkController::disconnectedMessage(bool firmwareUpgradeMode)
{
    QString text = tr("The pedal was disconnected. Plug it in again, then link it with Connection > "
                      "Scan and Link.");
    // A run cut short leaves the pedal without whole firmware: it says how to
    // finish the job rather than leaving the user to guess.
    if (firmwareUpgradeMode)
        text += tr(" A firmware upgrade that was cut short can be started again once the pedal is "
                   "linked to its bootloader.");
    return text;
}

void LinkController::setDeviceName(const QString &text)
{
    m_deviceName = text;
    emit deviceNameChanged(text);
}

// Queries only and never opens a device. Each serial that is found is appended directly to
// m_serialNumbers, and the last one found becomes m_linkedSerialNumber. With several bridges, the
// device name ends up as the one derived from the last description queried.
void LinkController::listDevicesAtStartup()
{
    UsbSerialTransport &t = m_session.transport();
    t.countDevices();
    for (quint32 i = 0; i < t.deviceCount(); ++i) {
        if (t.querySerialNumber(i) == FT_OK) {
            m_serialNumbers += QString::fromLatin1(t.deviceInfoText());
            emit serialNumbersChanged(m_serialNumbers);
            m_linkedSerialNumber = QString::fromLatin1(t.deviceInfoText());
        }
        if (t.queryDescription(i) == FT_OK) {
            // The bridge's factory description stands for our pedal.
            setDeviceName(
                t.deviceInfoText() == "FT230X Basic UART" ? tr("Strell X") : QString::fromLatin1(t.deviceInfoText()));
        }
    }
}

// Links each bridge in turn within one exchange. A bridge that fails to open does not stop the
// scan; only a session shutdown ends it early.
QCoro::Task<> LinkController::scanAndLink()
{
    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return;
    UsbSerialTransport &t = m_session.transport();
    setDeviceName(tr("Device Name"));
    t.countDevices();
    const quint32 count = t.deviceCount();
    m_log.printLine(QStringLiteral("FT device count: %1").arg(count));
    if (count == 0) {
        m_dialogs.information(tr("No device found"));
        setDeviceName(tr("No device found"));
        co_return;
    }
    for (quint32 i = 0; i < count; ++i) {
        if (t.querySerialNumber(i) == FT_OK) {
            m_log.printLine(QStringLiteral("FT_Device_String: ") + QString::fromLatin1(t.deviceInfoText()));
            m_linkedSerialNumber = QString::fromLatin1(t.deviceInfoText());
        }
        if (t.queryDescription(i) == FT_OK)
            setDeviceName(QString::fromLatin1(t.deviceInfoText()));
        // The serial passed in is m_linkedSerialNumber, so a failed serial query links the serial
        // that was stored before it.
        co_await link(exchange, m_linkedSerialNumber);
        if (m_session.isShutDown())
            co_return;
    }
}

QCoro::Task<> LinkController::link(Exchange &exchange, QString serialNumber)
{
    const bool opened = co_await linkBySerialNumber(exchange, serialNumber);
    if (!opened)
        co_return;
    RunState &state = m_session.state();
    // UpgradeMode is enabled as soon as a device opens, in either mode. In firmware upgrade mode
    // nothing more happens here, because linkBySerialNumber has already run the handshake.
    m_actions.enable(EditorActions::UpgradeMode);
    if (state.firmwareUpgradeMode())
        co_return;
    state.setPedalLinked(true);
    m_actions.enable(EditorActions::GetStoredEffect);
    if (m_identify)
        co_await m_identify(exchange);
    // Identify can outlast the device or the session, so the remaining actions and listening are
    // enabled only when the link survived it.
    if (m_session.isShutDown() || m_session.transport().isDeviceLost())
        co_return;
    m_actions.enable(EditorActions::Midi);
    m_actions.enable(EditorActions::Mode);
    m_actions.enable(EditorActions::Bypass);
    m_log.printLine(QStringLiteral("firmware upgrade mode: False"));
    m_session.setListening(true);
    m_status.setText(tr("Status: linked"));
}

QCoro::Task<bool> LinkController::linkBySerialNumber(Exchange &exchange, const QString &serialNumber)
{
    UsbSerialTransport &t = m_session.transport();
    m_log.printLine(QStringLiteral("serial number: ") + serialNumber);
    bool opened = false;
    if (t.openBySerialNumber(serialNumber) == FT_OK) {
        // The " linked" added here is the suffix that showUnlinked removes later.
        setDeviceName(m_deviceName + tr(" linked"));
        t.applyBaudRate();
        t.applyDataCharacteristics();
        m_log.printLine(QStringLiteral("FT_HANDLE: 0x")
            + QStringLiteral("%1").arg(t.deviceHandle(), 8, 16, QLatin1Char('0')).toUpper());
        m_log.appendLine(QStringLiteral("baud rate = %1").arg(t.baudRate()));
        m_actions.enable(EditorActions::Upload);
        m_actions.enable(EditorActions::Request);
        m_actions.disable(EditorActions::Scan);
        m_actions.enable(EditorActions::Unlink);
        opened = true;
    } else if (!t.openProblem().isEmpty()) {
        // The port is there but not ours to open: say why and what helps.
        m_log.printLine(t.openProblem());
        m_dialogs.information(t.openProblem());
    }
    // In normal mode the result is only whether the device opened.
    if (!m_session.state().firmwareUpgradeMode())
        co_return opened;
    // Whether or not the device opened, as the handshake always ran.
    const bool answered = co_await bootloaderHandshake(exchange);
    if (answered) {
        m_dialogs.information(tr("Connection to bootloader succeeded, ready for firmware upgrade"));
        m_status.setText(tr("Status: bootloader linked"));
        m_actions.setStartFirmwareUpgradeVisible(true);
        m_actions.enable(EditorActions::StartFirmwareUpgrade);
        m_actions.disable(EditorActions::Request);
        m_actions.disable(EditorActions::Upload);
        emit firmwareUpgradeReady();
    } else if (!m_session.isShutDown() && !t.isDeviceLost()) {
        m_dialogs.information(tr("Connection to bootloader failed"));
    }
    co_return opened;
}

QCoro::Task<bool> LinkController::bootloaderHandshake(Exchange &exchange)
{
    UsbSerialTransport &t = m_session.transport();
    // Parity is one of the data characteristics, so applying them is what puts even parity on the
    // line.
    t.setLineSettings(UsbSerialTransport::LineMode::Bootloader);
    t.applyDataCharacteristics();
    // Whatever the firmware sent before it restarted is not the answer.
    exchange.purgeReceive();
    // 7F lets the bootloader measure the line speed; it answers 79.
    exchange.writeCommand(PedalCommands::bootloaderSync());
    const TextReply reply = co_await receiveTextReply(exchange, m_log, true, WaitLimits::BootloaderAckMs);
    // An aborted wait returns false without logging any received byte.
    if (isAbort(reply.status))
        co_return false;
    m_log.appendLine(QStringLiteral("received Byte: ") + QString::fromLatin1(reply.text));
    if (m_acceptSynchronised && reply.text == "1F") {
        m_log.appendLine(QStringLiteral("the bootloader was synchronised already"));
        co_return true;
    }
    // Any text other than "79" (or an accepted "1F") counts as no answer.
    co_return reply.text == "79";
}

QCoro::Task<> LinkController::unlink()
{
    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return;
    if (m_beforeUnlink) {
        // When the hook declines, nothing is sent and the link stays as it is.
        const bool goOn = co_await m_beforeUnlink(exchange);
        if (!goOn)
            co_return;
    }
    // Live mode is turned off both on screen and on the pedal before the device is closed.
    m_settings.showLive(false);
    exchange.writeCommand(PedalCommands::live(false));
    // When the close fails, the actions and the status stay as they are for a linked pedal.
    if (m_session.transport().close() != FT_OK)
        co_return;
    showUnlinked();
    m_status.setText(tr("Status: unlinked"));
}

void LinkController::letGoAfterFirmwareUpgrade()
{
    m_log.printLine(QStringLiteral("the pedal restarts with its new firmware; unlinked"));
    // The window is shown unlinked whatever the close returns.
    m_session.transport().close();
    showUnlinked();
    // The window shows the effect as it was before the flash.
    if (m_parameters.isOpen())
        m_parameters.close();
    m_settings.showLive(false);
    m_settings.showBypass(false);
    m_status.setText(tr("Status: pedal restarting"));
    // Asked once the flashing run has ended.
    m_relinkOffer.start();
}

void LinkController::offerRelink()
{
    // The offer timer stops first, so each start of the timer asks the question once.
    m_relinkOffer.stop();
    if (m_dialogs.confirm(tr("The pedal is restarting with its new firmware. Link to it again?"))
        != UserDialogs::Answer::Yes) {
        m_status.setText(tr("Status: unlinked"));
        return;
    }
    // The user's answer may come before the pedal has started.
    m_relinkDelay.start();
}

void LinkController::showUnlinked()
{
    // QString::remove drops every occurrence of the translated " linked"; for example, "Strell X
    // linked" becomes "Strell X".
    QString name = m_deviceName;
    setDeviceName(name.remove(tr(" linked")));
    m_actions.enable(EditorActions::Scan);
    m_actions.disable(EditorActions::Unlink);
    m_actions.disable(EditorActions::Upload);
    m_actions.disable(EditorActions::GetStoredEffect);
    m_actions.disable(EditorActions::Request);
    m_actions.disable(EditorActions::Assign);
    m_actions.disable(EditorActions::Midi);
    m_actions.disable(EditorActions::Mode);
    m_actions.disable(EditorActions::StoreSettings);
    m_actions.disable(EditorActions::LiveGroup);
    m_actions.disable(EditorActions::Bypass);
    m_session.setListening(false);
    if (m_parameters.isOpen())
        m_parameters.setControlsEnabled(false);
}

void LinkController::onDeviceLost()
{
    // When no device is open, the signal is ignored, so a second loss signal, or one that arrives
    // after Unlink, shows no second message.
    if (!m_session.transport().isOpen())
        return;
    m_log.printLine(QStringLiteral("the pedal was disconnected"));
    // The device is let go at once; whatever ran with it has ended.
    m_session.transport().close();
    showUnlinked();
    // StartFirmwareUpgrade is disabled here in addition to showUnlinked's set, because a lost
    // bootloader link cannot be flashed.
    m_actions.disable(EditorActions::StartFirmwareUpgrade);
    m_dialogs.information(disconnectedMessage(m_session.state().firmwareUpgradeMode()));
}
