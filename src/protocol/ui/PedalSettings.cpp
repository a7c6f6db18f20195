// The pedal-wide settings of the main window: Live, MIDI channel, preset or
// bank mode, store and erase, and the settings request.
#include "shell/ui/TformMain.h"

#include "editor/ui/TformFXParameters.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "protocol/PedalCommands.h"
#include "protocol/WaitLimits.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"
#include "shell/ui/TformPrint.h"
#include "shell/ui/ToggleSwitch.h"

#include <QDir>
#include <QGroupBox>

namespace {

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

const QString EraseSettingsQuestion = QStringList{
    QStringLiteral("Are you sure you want to delete all settings?"),
    QStringLiteral("This action will delete the current stored algorithm and any other settings like presets "
                   "and assignments"),
    QStringLiteral("Erase settings is suggested in the following cases:"),
    QStringLiteral("- the pedal is unresponsive/freezed after updates"),
    QStringLiteral("- unexpected behaviour or bugs which afflicts the pedal functionalities"),
    QStringLiteral("- you want to switch to the Corvane MK3 pedal"),
}.join(QStringLiteral("\r\n"));

} // namespace

void TformMain::swLiveSwitch()
{
    SendLiveMode(swLive->isOn());
}

void TformMain::SendLiveMode(bool on)
{
    lblLive->setTitle(on ? QStringLiteral("Live ON") : QStringLiteral("Live OFF"));
    m_ctx.comm.send(PedalCommands::live(on));
}

void TformMain::CreateMidiChannelMenu()
{
    if (midiChannelItems[0])
        return;
    for (int c = 0; c < int(midiChannelItems.size()); ++c) {
        QAction *item = menuMIDIchannel->addAction(c == 0 ? QStringLiteral("OMNI") : QString::number(c));
        item->setObjectName(QStringLiteral("midiChannel%1").arg(c));
        item->setCheckable(true);
        midiChannelItems[c] = item;
        connect(item, &QAction::triggered, this, [this, item] {
            // A checkable item flips its own mark when clicked; the marks show
            // what the pedal reported, so the click must not change them.
            item->setChecked(!item->isChecked());
            menuMIDIchannelsClickItem(item);
        });
    }
}

void TformMain::menuMIDIchannelsClickItem(QAction *item)
{
    if (!item)
        return;
    const QString caption = item->text();
    m_ctx.log.AppendLine(QStringLiteral("Midi channel: ") + caption);
    int channel = 0;
    if (caption != QLatin1String("OMNI")) {
        bool ok = false;
        channel = caption.toInt(&ok);
        if (!ok || channel < 1 || channel > 16)
            return;
    }
    m_ctx.comm.send(PedalCommands::midiChannel(channel));
}

void TformMain::ShowMidiChannel()
{
    for (QAction *item : midiChannelItems)
        if (item)
            item->setChecked(false);
    const int n = m_windows.fxParameters ? m_windows.fxParameters->numParameters : 0;
    const int at = 4 * n + 40;
    if (at >= m_ctx.comm.receivedBytes.size())
        return;
    const int b = m_ctx.comm.receivedBytes.at(at);
    QAction *item = nullptr;
    if (b == 0 || b == 255)
        item = midiChannelItems[0];
    else if (b >= 1 && b <= 16)
        item = midiChannelItems[b];
    if (item)
        item->setChecked(true);
    m_ctx.log.PrintLine(QStringLiteral("MIDI channel: ") + QString::number(b));
}

void TformMain::menuModePresetClick()
{
    SetPresetMode();
}

void TformMain::menuModeBankClick()
{
    SetBankMode();
}

void TformMain::SetBankMode()
{
    m_ctx.state.bankMode = true;
    menuModePreset->setChecked(false);
    menuModeBank->setChecked(true);
    lblBankNum->setEnabled(true);
    rdbtnBank1->setChecked(true);
    writeSettingsFile(QDir(settingsFolder()).filePath(QStringLiteral("Mode.txt")), "BANK");
    // A reply that reports bank mode arrives while its effect is being shown;
    // only the user's own choice starts the selection afresh.
    if (m_ctx.state.requestInProgress)
        return;
    if (m_windows.fxParameters)
        m_windows.fxParameters->close();
    lstCategory->clearSelection();
    lstCategory->setCurrentRow(-1);
    lstEffects->clear();
    m_ctx.state.selectedEffectName.clear();
}

void TformMain::SetPresetMode()
{
    m_ctx.state.bankMode = false;
    menuModePreset->setChecked(true);
    menuModeBank->setChecked(false);
    lblBankNum->setEnabled(false);
    writeSettingsFile(QDir(settingsFolder()).filePath(QStringLiteral("Mode.txt")), "PRESET");
}

void TformMain::btnStoreSettingsOnPedalClick()
{
    const int n = m_windows.fxParameters ? m_windows.fxParameters->numParameters : 0;
    const PedalCommand store = PedalCommands::storeSettings(n);
    m_ctx.log.PrintLine(QStringLiteral("Store settings message (HEX): ") + store.text());
    m_ctx.comm.send(store);
}

void TformMain::menuEraseSettingsClick()
{
    if (m_ctx.dialogs.confirm(EraseSettingsQuestion) != UserDialogs::Answer::Yes)
        return;
    if (!m_windows.print)
        return;
    // The read timer stays on: it picks up the two dumps afterwards and tells
    // the user when a memory reads back erased.
    m_windows.print->EraseEEPROM(QStringLiteral("50"));
    m_windows.print->ReadEEPROM(QStringLiteral("50"));
    m_windows.print->EraseEEPROM(QStringLiteral("51"));
    m_windows.print->ReadEEPROM(QStringLiteral("51"));
}

void TformMain::btnRequestClick()
{
    doAutomaticRequest();
}

void TformMain::doAutomaticRequest()
{
    // The waits of a request let timers run; a second request started from
    // one of them would interleave its exchange with the first.
    if (m_ctx.state.requestInProgress)
        return;
    m_ctx.state.requestInProgress = true;
    const bool done = RequestSettings();
    m_ctx.state.requestInProgress = false;
    // The presets work from read-back values, so they become available only
    // once the pedal has given them.
    if (done) {
        menuLoadConfiguration->setEnabled(true);
        menuSaveConfiguration->setEnabled(true);
    }
}

bool TformMain::RequestSettings()
{
    stopPedalEvents();
    TformFXParameters *fx = m_windows.fxParameters;
    const int n = fx ? fx->numParameters : 0;
    m_ctx.comm.send(PedalCommands::requestSettings(n));
    btnRequest->setEnabled(false);

    const int expected = 4 * n + 41;
    const QList<quint8> previous = m_ctx.comm.receivedBytes;
    const Communication::ReplyStatus status = m_ctx.comm.ReceiveSettingsReply(expected, WaitLimits::PedalReplyMs);
    // The exchange purged the receive queue: a message the read timer had
    // half read is gone.
    pedalEventReader.reset();

    if (status != Communication::ReplyStatus::Ok) {
        QString message;
        switch (status) {
        case Communication::ReplyStatus::TimedOut:
            message = QStringLiteral("The pedal did not answer the settings request.");
            break;
        case Communication::ReplyStatus::DeviceFailed:
            message = QStringLiteral("The settings request failed: the pedal could not be read.");
            break;
        case Communication::ReplyStatus::Undecodable:
            message = QStringLiteral("The settings reply could not be read: it holds a field that is not a number.");
            break;
        default:
            message = QStringLiteral("The settings reply is incomplete: fewer than %1 numbers received.").arg(expected);
            break;
        }
        // Nothing of a failed reply is kept or shown.
        m_ctx.comm.receivedBytes = previous;
        m_ctx.log.PrintLine(message);
        btnRequest->setEnabled(true);
        Timer_USB_read->start();
        m_ctx.dialogs.information(message);
        return false;
    }

    if (fx) {
        fx->update_FXParameters();
        fx->receive_assignments_from_device();
        fx->receive_reverse_data_from_device();
        fx->receive_mode();
    }
    ShowMidiChannel();
    btnAssign->setEnabled(true);
    btnStoreSettingsOnPedal->setEnabled(true);
    if (fx) {
        fx->EnableDisableControls(true);
        fx->EnableRevCheckBoxes();
    }
    Timer_USB_read->start();
    lblLive->setEnabled(true);
    if (fx)
        fx->DisableBypassAndPresetAssignInBankMode();
    return true;
}

void TformMain::TimerAutoRequestTimer()
{
    TimerAutoRequest->stop();
    doAutomaticRequest();
}
