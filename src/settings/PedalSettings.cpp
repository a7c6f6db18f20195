/*
 * Keeps the editor's view of the pedal-wide settings and sends the commands that change them.
 * Live, bypass and MIDI channel post a command and report the link's state in the status line.
 * Mode and bank update the session state, the checked marks and Mode.txt. Store, erase and the
 * settings request each run in an exchange from PedalSession::begin(), and store and erase consult
 * the overwrite hook first. A successful request keeps the decoded numbers in m_receivedBytes and
 * applies them to the parameters, the mode and the MIDI channel.
 */
#include "PedalSettings.h"

#include "EepromTools.h"

#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/SettingsFolder.h"
#include "core/StatusLine.h"
#include "core/UserDialogs.h"
#include "editor/ParameterModel.h"
#include "protocol/PedalCommands.h"
#include "protocol/SettingsReply.h"
#include "protocol/WaitLimits.h"

#include <QFile>

namespace {

const QString ModeFile = QStringLiteral("Mode.txt");

} // namespace

PedalSettings::PedalSettings(PedalSession &session, ParameterModel &parameters, EepromTools &eeprom, DiagnosticLog &log,
    UserDialogs &dialogs, EditorActions &actions, SettingsFolder &folder, StatusLine &status, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_parameters(parameters)
    , m_eeprom(eeprom)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_actions(actions)
    , m_folder(folder)
    , m_status(status)
    , m_autoRequest(session.clock(), AutomaticRequestMs)
{
    // Stopping the timer in its own timeout makes each schedule fire once. The request is marked
    // automatic, so on success it leaves the status line as it was.
    connect(&m_autoRequest, &ClockTimer::timeout, this, [this] {
        m_autoRequest.stop();
        requestSettings(true);
    });
}

bool PedalSettings::linked() const
{
    // Checked at the moment of the call; a transport that closes later is not seen.
    return m_session.transport().isOpen();
}

QString PedalSettings::eraseSettingsQuestion()
{
    return QStringList {
        tr("Are you sure you want to delete all settings?"),
        tr("This action will delete the current stored algorithm and any other settings like presets "
           "and assignments"),
        tr("Erase settings is suggested in the following cases:"),
        tr("- the pedal is unresponsive/freezed after updates"),
        tr("- unexpected behaviour or bugs which afflicts the pedal functionalities"),
        tr("- you want to switch to the Corvane MK3 pedal"),
    }
        .join(QStringLiteral("\r\n"));
}

// --- Live

void PedalSettings::showLive(bool on)
{
    // An unchanged state emits nothing, so listeners see each change exactly once.
    if (m_liveOn == on)
        return;
    m_liveOn = on;
    emit liveChanged(on);
}

void PedalSettings::sendLiveMode(bool on)
{
    showLive(on);
    // Posted whether or not the link is open; linked() only picks the status text.
    m_session.post(PedalCommands::live(on));
}

void PedalSettings::setLive(bool on)
{
    sendLiveMode(on);
    if (linked())
        m_status.setText(on ? tr("Status: Live ON") : tr("Status: Live OFF"));
    else
        m_status.setText(tr("Status: Live failed: no link"));
}

// --- bypass

void PedalSettings::showBypass(bool on)
{
    if (m_bypassed == on)
        return;
    m_bypassed = on;
    emit bypassChanged(on);
}

void PedalSettings::setBypass(bool on)
{
    // The shown state changes before the command goes out, as with Live.
    showBypass(on);
    m_session.post(PedalCommands::bypass(on));
    if (linked())
        m_status.setText(on ? tr("Status: bypass ON") : tr("Status: bypass OFF"));
    else
        m_status.setText(tr("Status: bypass failed: no link"));
}

void PedalSettings::switchLiveOff()
{
    sendLiveMode(false);
}

// --- MIDI channel

QString PedalSettings::midiChannelCaption(int item)
{
    // The MIDI term, the same in every language.
    return item == 0 ? QStringLiteral("OMNI") : QString::number(item);
}

void PedalSettings::chooseMidiChannel(int item)
{
    // Items outside 0..16 are ignored without a command or a status text.
    if (item < 0 || item >= MidiChannelItems)
        return;
    m_log.appendLine(QStringLiteral("Midi channel: ") + midiChannelCaption(item));
    // The marks show what the pedal reported, so the click leaves them.
    m_session.post(PedalCommands::midiChannel(item));
    if (linked())
        m_status.setText(tr("Status: MIDI channel %1").arg(midiChannelCaption(item)));
    else
        m_status.setText(tr("Status: MIDI failed: no link"));
}

void PedalSettings::showMidiChannel()
{
    // The mark is cleared first, so a reply too short to hold the channel leaves none checked.
    m_checkedMidiChannel = -1;
    emit midiChannelChanged(-1);
    // The channel's position depends on the effect's parameter count.
    const int at = SettingsReply::midiChannelAt(m_parameters.numParameters());
    if (at >= m_receivedBytes.size())
        return;
    const int b = m_receivedBytes.at(at);
    // 0 and 255 both check "OMNI", and 1..16 check that channel. Any other value, for example 20,
    // leaves -1, which is still emitted and logged.
    if (b == 0 || b == 255)
        m_checkedMidiChannel = 0;
    else if (b >= 1 && b <= 16)
        m_checkedMidiChannel = b;
    emit midiChannelChanged(m_checkedMidiChannel);
    m_log.printLine(QStringLiteral("MIDI channel: ") + QString::number(b));
}

// --- mode and bank

void PedalSettings::writeModeFile(const QByteArray &word)
{
    QString error;
    // A failed write is only logged; the mode in memory has already changed.
    if (!SettingsFolder::writeFile(m_folder.filePath(ModeFile), word, &error))
        m_log.printLine(QStringLiteral("cannot write ") + m_folder.filePath(ModeFile) + QStringLiteral(": ") + error);
}

void PedalSettings::setBankMode()
{
    m_session.state().setBankMode(true);
    m_presetChecked = false;
    m_bankChecked = true;
    emit modeChanged();
    m_actions.enable(EditorActions::BankGroup);
    // Bank mode always starts on the first bank; if bank 0 is already checked, setBank emits
    // nothing.
    setBank(0);
    writeModeFile("BANK");
    // A reply that reports bank mode arrives while its effect is being shown;
    // only the user's own choice starts the selection afresh.
    if (m_session.state().requestInProgress())
        return;
    emit bankModeChosen();
}

void PedalSettings::chooseBankMode()
{
    setBankMode();
    m_status.setText(tr("Status: FX bank mode"));
}

void PedalSettings::choosePresetMode()
{
    setPresetMode();
    m_status.setText(tr("Status: preset mode"));
}

void PedalSettings::setPresetMode()
{
    m_session.state().setBankMode(false);
    m_presetChecked = true;
    m_bankChecked = false;
    emit modeChanged();
    m_actions.disable(EditorActions::BankGroup);
    writeModeFile("PRESET");
}

void PedalSettings::loadMode()
{
    const QString path = m_folder.filePath(ModeFile);
    QString error;
    if (!QFile::exists(path))
        writeModeFile("PRESET");
    const std::optional<QByteArray> mode = SettingsFolder::readSmallFile(path, &error);
    if (!mode) {
        // A FIFO or a device in its place is ignored; the start goes on.
        m_log.printLine(QStringLiteral("Mode.txt ignored: ") + error);
        return;
    }
    // The match is exact: any other content, even with a trailing newline, leaves the flags, the
    // session state and the actions as they were, yet still emits modeChanged.
    if (*mode == "PRESET") {
        m_session.state().setBankMode(false);
        m_presetChecked = true;
        m_bankChecked = false;
        m_actions.disable(EditorActions::BankGroup);
    } else if (*mode == "BANK") {
        m_session.state().setBankMode(true);
        m_presetChecked = false;
        m_bankChecked = true;
        m_actions.enable(EditorActions::BankGroup);
        setBank(0);
    }
    emit modeChanged();
}

void PedalSettings::setBank(int bank)
{
    // Accepts -1 (no bank checked) through 2; repeating the current bank emits nothing.
    if (bank < -1 || bank > 2 || bank == m_bank)
        return;
    m_bank = bank;
    emit bankChanged(bank);
}

void PedalSettings::showPedalBank(int bank)
{
    // Unlike setBank, -1 from the pedal is ignored, so a checked bank is never cleared this way.
    if (bank >= 0 && bank <= 2)
        setBank(bank);
}

// --- store and erase

QCoro::Task<> PedalSettings::storeSettings()
{
    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return;
    co_await storeWithin(exchange, m_parameters.numParameters());
}

QCoro::Task<bool> PedalSettings::storeWithin(Exchange &exchange, int parameterCount)
{
    // The hook runs before anything is written; a false answer cancels the store with no status
    // text.
    if (m_overwriteHook) {
        const bool goOn = co_await m_overwriteHook(exchange, Overwrite::StoreSettings);
        if (!goOn)
            co_return false;
    }
    const PedalCommand store = PedalCommands::storeSettings(parameterCount);
    m_log.printLine(QStringLiteral("Store settings message (HEX): ") + store.text());
    // The link is sampled before the write, so the later status describes whether the command
    // could reach the pedal.
    const bool sentToPedal = linked();
    exchange.writeCommand(store);
    // Emitted right after the write, before the pause in which the pedal stores.
    emit settingsStored();
    const WaitStatus paused = co_await exchange.pause(store.pauseAfterMs);
    // An abort during the pause returns false and leaves the status line unchanged.
    if (isAbort(paused))
        co_return false;
    m_status.setText(sentToPedal ? tr("Status: settings stored") : tr("Status: store failed: no link"));
    co_return true;
}

QCoro::Task<> PedalSettings::eraseSettings()
{
    if (m_dialogs.confirm(eraseSettingsQuestion()) != UserDialogs::Answer::Yes) {
        m_status.setText(tr("Status: erase cancelled"));
        co_return;
    }
    // One exchange for all four: the two dumps stay queued meanwhile and are
    // read as the pedal's own messages afterwards, which tell the user when a
    // memory reads back erased.
    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return;
    if (m_overwriteHook) {
        const bool goOn = co_await m_overwriteHook(exchange, Overwrite::EraseSettings);
        if (!goOn)
            co_return;
    }
    // Emitted before any command is sent, once the hook has agreed.
    emit settingsErased();
    const bool sentToPedal = linked();
    // The order is erase 50, read 50, erase 51, read 51; each send keeps the line for its own
    // pause.
    for (const QString &address : { QStringLiteral("50"), QStringLiteral("51") }) {
        const WaitStatus erased = co_await m_eeprom.erase(exchange, address);
        // An abort stops the remaining commands, and the status line is not updated.
        if (isAbort(erased))
            co_return;
        const WaitStatus readBack = co_await m_eeprom.read(exchange, address);
        if (isAbort(readBack))
            co_return;
    }
    m_status.setText(sentToPedal ? tr("Status: settings erased") : tr("Status: erase failed: no link"));
}

// --- the settings request

QCoro::Task<> PedalSettings::requestSettings(bool automatic)
{
    // A request asked for while one waits or runs would only read the same
    // settings again.
    if (m_requestPending || m_session.state().requestInProgress())
        co_return;
    // The flag covers the wait for begin(), so a second call made meanwhile returns at once;
    // requestInProgress covers the request once it runs.
    m_requestPending = true;
    Exchange exchange = co_await m_session.begin();
    m_requestPending = false;
    if (!exchange)
        co_return;
    const bool sentToPedal = linked();
    const bool done = co_await requestWithin(exchange);
    // After shutdown the status line is not touched.
    if (m_session.isShutDown())
        co_return;
    // A missing link takes precedence over a failed reply; a successful automatic request says
    // nothing.
    if (!sentToPedal)
        m_status.setText(tr("Status: request failed: no link"));
    else if (!done)
        m_status.setText(tr("Status: request failed"));
    else if (!automatic)
        m_status.setText(tr("Status: settings received"));
}

QCoro::Task<bool> PedalSettings::requestWithin(Exchange &exchange)
{
    // Prevents a second readBack from starting while one runs in the same or another exchange.
    if (m_session.state().requestInProgress())
        co_return false;
    const bool done = co_await readBack(exchange);
    // The presets work from read-back values, so they become available only
    // once the pedal has given them.
    if (done) {
        m_actions.enable(EditorActions::LoadConfiguration);
        m_actions.enable(EditorActions::SaveConfiguration);
    }
    co_return done;
}

QCoro::Task<bool> PedalSettings::readBack(Exchange &exchange)
{
    // The flag spans the whole request, including receiveMode(), where setBankMode() reads it and
    // skips bankModeChosen.
    m_session.state().setRequestInProgress(true);
    const bool done = co_await request(exchange);
    m_session.state().setRequestInProgress(false);
    co_return done;
}

QCoro::Task<WaitStatus> PedalSettings::receiveSettingsReply(
    Exchange &exchange, int expectedNumbers, QByteArray &received)
{
    // One deadline covers the whole reply: later waits share it rather than restarting it.
    const qint64 deadline = m_session.clock().nowUs() + qint64(WaitLimits::PedalReplyMs) * 1000;
    WaitStatus status = co_await exchange.waitForBytes(deadline);
    if (status != WaitStatus::Ok)
        co_return status;
    // Anything still queued for sending is dropped once the pedal starts to answer.
    exchange.transport().purgeTransmit();
    // Gather the reply until every expected number is in, however many
    // reads it takes.
    for (;;) {
        received += exchange.read();
        if (SettingsReply::countNumbers(received) >= expectedNumbers)
            break;
        status = co_await exchange.waitForBytes(deadline);
        // An abort is passed on. A timeout or failure after the first bytes ends gathering with
        // Ok, and callers compare the count of numbers themselves.
        if (isAbort(status))
            co_return status;
        if (status != WaitStatus::Ok)
            break;
    }
    exchange.purgeReceive();
    co_return WaitStatus::Ok;
}

QCoro::Task<std::optional<QList<quint8>>> PedalSettings::readSettingsBlock(Exchange &exchange, int parameterCount)
{
    // Unlike request(), this touches neither listening, m_receivedBytes nor the shown parameters.
    const WaitStatus sent = co_await exchange.send(PedalCommands::requestSettings(parameterCount));
    if (isAbort(sent))
        co_return std::nullopt;
    const int expected = SettingsReply::expectedNumbers(parameterCount);
    QByteArray received;
    const WaitStatus status = co_await receiveSettingsReply(exchange, expected, received);
    if (status != WaitStatus::Ok || SettingsReply::countNumbers(received) < expected)
        co_return std::nullopt;
    co_return SettingsReply::decode(received);
}

QCoro::Task<bool> PedalSettings::request(Exchange &exchange)
{
    // Listening is off while the reply is read; the failure and success paths below turn it back
    // on.
    m_session.setListening(false);
    const int n = m_parameters.numParameters();
    const WaitStatus sent = co_await exchange.send(PedalCommands::requestSettings(n));
    if (isAbort(sent))
        co_return false;
    // A failure below enables it again.
    m_actions.disable(EditorActions::Request);

    const int expected = SettingsReply::expectedNumbers(n);
    QByteArray received;
    const WaitStatus status = co_await receiveSettingsReply(exchange, expected, received);
    if (isAbort(status))
        co_return false;

    QString failure;
    // Kept so that a failed reply can restore the previous numbers.
    const QList<quint8> previous = m_receivedBytes;
    if (status == WaitStatus::TimedOut) {
        failure = tr("The pedal did not answer the settings request.");
    } else if (status == WaitStatus::DeviceFailed) {
        failure = tr("The settings request failed: the pedal could not be read.");
    } else if (const std::optional<QList<quint8>> numbers = SettingsReply::decode(received); !numbers) {
        failure = tr("The settings reply could not be read: it holds a field that is not a number.");
    } else {
        // An empty decode keeps the previous numbers, which are then logged and applied again.
        if (!numbers->isEmpty())
            m_receivedBytes = *numbers;
        m_log.printLine(QStringLiteral("num of bytes received: %1").arg(numbers->size()));
        m_log.printLine(QStringLiteral("receive array size: %1").arg(m_receivedBytes.size()));
        for (int i = 0; i < m_receivedBytes.size(); ++i)
            m_log.printLine(QStringLiteral("%1: %2").arg(i).arg(m_receivedBytes[i], 2, 16, QLatin1Char('0')).toUpper());
        // An incomplete reply is still logged number by number before it is rejected and the
        // previous numbers are restored.
        if (SettingsReply::countNumbers(received) < expected)
            failure = tr("The settings reply is incomplete: fewer than %1 numbers received.").arg(expected);
    }
    if (!failure.isEmpty()) {
        // Nothing of a failed reply is kept or shown.
        m_receivedBytes = previous;
        m_log.printLine(failure);
        m_actions.enable(EditorActions::Request);
        m_session.setListening(true);
        m_dialogs.information(failure);
        co_return false;
    }

    // Values, assignments and reverse flags come first; the mode follows, and it may switch to
    // bank mode. applyBankModeRestriction runs last, once the mode is known.
    m_parameters.applyValues(m_receivedBytes);
    m_parameters.applyAssignments(m_receivedBytes);
    m_parameters.applyReverseFlags(m_receivedBytes);
    receiveMode();
    showMidiChannel();
    m_actions.enable(EditorActions::Assign);
    m_actions.enable(EditorActions::StoreSettings);
    m_parameters.setControlsEnabled(true);
    m_parameters.enableReverseBoxes();
    m_session.setListening(true);
    m_actions.enable(EditorActions::LiveGroup);
    m_parameters.applyBankModeRestriction();
    emit settingsApplied();
    co_return true;
}

void PedalSettings::receiveMode()
{
    const int base = SettingsReply::modeAt(m_parameters.numParameters());
    // Two numbers are needed, the mode at base and its number at base + 1; for example, with 10
    // numbers and base 9, nothing changes.
    if (base + 1 >= m_receivedBytes.size())
        return;
    const int mode = m_receivedBytes.at(base);
    const int number = m_receivedBytes.at(base + 1);
    // 1 means bank mode and 0 means preset mode; any other value changes nothing. In preset mode
    // the number is only logged.
    if (mode == 1) {
        m_log.printLine(QStringLiteral("Mode: Bank"));
        setBankMode();
        // Comes after setBankMode(), which checks bank 0 first; a pedal bank of 2 therefore moves
        // the check from 0 to 2.
        showPedalBank(number);
        m_log.printLine(QStringLiteral("Bank Num: ") + QString::number(number));
    } else if (mode == 0) {
        m_log.printLine(QStringLiteral("Mode: Preset"));
        setPresetMode();
        m_log.printLine(QStringLiteral("Preset Num: ") + QString::number(number));
    }
}
