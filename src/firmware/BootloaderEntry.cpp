#include "BootloaderEntry.h"

#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/UserDialogs.h"
#include "editor/EditorObjects.h"
#include "link/LinkController.h"
#include "protocol/PedalCommands.h"
#include "session/PedalSession.h"

namespace {

const char *const EnterBootloaderQuestion = QT_TRANSLATE_NOOP(
    "BootloaderEntry", "To enter Firmware Upgrade Mode keep B2(SAVE) button on the pedal pressed while clicking YES.");
const char *const BootloaderEntered = QT_TRANSLATE_NOOP("BootloaderEntry",
    "Connection to bootloader succeeded. Release B2(SAVE) button and go to Upgrade Firmware menu "
    "and click Start Firmware Upgrade.");

} // namespace

BootloaderEntry::BootloaderEntry(PedalSession &session, LinkController &link, ParameterModel &parameters,
    DiagnosticLog &log, UserDialogs &dialogs, EditorActions &actions, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_link(link)
    , m_parameters(parameters)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_actions(actions)
{
    connect(&m_link, &LinkController::firmwareUpgradeReady, this, &BootloaderEntry::startFirmwareUpgrade);
}

void BootloaderEntry::setModeChecked(bool checked)
{
    if (m_modeChecked == checked)
        return;
    m_modeChecked = checked;
    emit modeCheckedChanged(checked);
}

void BootloaderEntry::setModeFromCheckBox(bool checked)
{
    m_session.state().setFirmwareUpgradeMode(checked);
}

QCoro::Task<> BootloaderEntry::toggleUpgradeMode()
{
    RunState &s = m_session.state();
    UsbSerialTransport &t = m_session.transport();
    m_session.setListening(false);
    t.setShowErrors(false);

    const bool wasChecked = m_modeChecked;
    setModeChecked(!wasChecked);
    s.setFirmwareUpgradeMode(!wasChecked);
    // Without a linked pedal the toggle only arms the mode for Scan and Link;
    // so it does once the link has ended (the flag stays set for the run).
    if (!s.pedalLinked() || !t.isOpen())
        co_return;

    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return;
    // An earlier attempt that got no answer left the line at even parity;
    // the pedal's firmware listens without parity and would not understand.
    if (t.parity() != FT_PARITY_NONE) {
        t.setLineSettings(UsbSerialTransport::LineMode::Normal);
        t.applyDataCharacteristics();
    }
    if (m_overwriteHook) {
        const bool goOn = co_await m_overwriteHook(exchange, Overwrite::FirmwareUpgrade);
        if (!goOn) {
            // As a No to the question below: back to normal mode.
            if (m_session.isShutDown())
                co_return;
            s.setFirmwareUpgradeMode(false);
            setModeChecked(false);
            m_session.setListening(true);
            co_return;
        }
    }
    exchange.writeCommand(PedalCommands::bypass(true));

    switch (m_dialogs.confirm(tr(EnterBootloaderQuestion))) {
    case UserDialogs::Answer::Yes:
        enableEditorObjects(m_actions, m_parameters, false);
        break;
    case UserDialogs::Answer::No:
        s.setFirmwareUpgradeMode(false);
        setModeChecked(false);
        enableEditorObjects(m_actions, m_parameters, true);
        co_return;
    case UserDialogs::Answer::Closed:
        break;
    }

    // The pedal needs the pause after it to restart into its bootloader.
    const WaitStatus sent = co_await exchange.send(PedalCommands::enterBootloader());
    if (isAbort(sent))
        co_return;
    s.setFirmwareUpgradeMode(true);

    const bool answered = co_await m_link.bootloaderHandshake(exchange);
    if (m_session.isShutDown() || t.isDeviceLost())
        co_return;
    if (answered) {
        m_dialogs.information(tr(BootloaderEntered));
        m_actions.setStartFirmwareUpgradeVisible(true);
        m_actions.enable(EditorActions::StartFirmwareUpgrade);
        m_actions.disable(EditorActions::Request);
        m_actions.disable(EditorActions::Upload);
    } else {
        m_dialogs.information(tr("Connection to bootloader failed"));
    }
}

void BootloaderEntry::startFirmwareUpgrade()
{
    m_session.setListening(false);
    m_session.transport().setShowErrors(false);
    emit firmwareWindowWanted(true);
}
