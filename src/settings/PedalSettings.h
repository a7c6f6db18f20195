#pragma once

#include "backup/OverwriteHook.h"
#include "core/Clock.h"
#include "session/PedalSession.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class DiagnosticLog;
class EditorActions;
class EepromTools;
class ParameterModel;
class SettingsFolder;
class StatusLine;
class UserDialogs;

// The pedal-wide settings: the Live switch, the MIDI channel, preset or FX
// bank mode (remembered in Mode.txt), the bank, storing the settings on the
// pedal, erasing them, and the settings request, by button or automatically
// two seconds after the pedal reports a new effect.
class PedalSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr int MidiChannelItems = 17; // "OMNI", "1" .. "16"
    static constexpr int AutomaticRequestMs = 2000;

    PedalSettings(PedalSession &session, ParameterModel &parameters, EepromTools &eeprom, DiagnosticLog &log,
        UserDialogs &dialogs, EditorActions &actions, SettingsFolder &folder, StatusLine &status,
        QObject *parent = nullptr);

    // --- Live
    bool isLiveOn() const { return m_liveOn; }
    QString liveText() const { return m_liveOn ? tr("Live ON") : tr("Live OFF"); }
    // The user's switch: shows and sends the new state.
    void setLive(bool on);
    // Live OFF sent and the switch put off without sending a second time.
    void switchLiveOff();
    // Sends the Live command and shows its state on the label.
    void sendLiveMode(bool on);
    // Shows a state whose command goes out with an exchange under way.
    void showLive(bool on);

    // --- bypass
    // What the editor last told the pedal: the upload switches bypass on.
    // The pedal's own bypass switch toggles it without telling the editor,
    // so the user's switch sends the state it shows.
    bool isBypassed() const { return m_bypassed; }
    QString bypassText() const { return m_bypassed ? tr("Bypass ON") : tr("Bypass OFF"); }
    // The user's switch: sends the bypass message and shows its state.
    void setBypass(bool on);
    // A bypass message sent within another operation (the upload).
    void showBypass(bool on);

    // --- MIDI channel
    // The item captioned "OMNI" (0) or "1" .. "16".
    void chooseMidiChannel(int item);
    static QString midiChannelCaption(int item);
    // The six lines of "Erase Settings"' confirmation.
    static QString eraseSettingsQuestion();
    // The item checked from the last settings reply; -1 for none.
    int checkedMidiChannel() const { return m_checkedMidiChannel; }

    // --- mode and bank
    void setBankMode();
    void setPresetMode();
    // The Mode menu's items: the same, with a word in the status line.
    void chooseBankMode();
    void choosePresetMode();
    bool isPresetModeChecked() const { return m_presetChecked; }
    bool isBankModeChecked() const { return m_bankChecked; }
    // Reads Mode.txt at start; anything but the two words leaves both
    // unchecked.
    void loadMode();
    // The checked bank radio button, 0..2, or -1 when none is.
    int bank() const { return m_bank; }
    void setBank(int bank);
    // A bank number from the pedal: 0..2 checks that bank, anything else
    // changes nothing.
    void showPedalBank(int bank);

    // Runs before Store and Erase send anything (the backup).
    void setOverwriteHook(OverwriteHook hook) { m_overwriteHook = std::move(hook); }

    // --- store, erase, request
    QCoro::Task<> storeSettings();
    // Store within an exchange, for an effect of `parameterCount` parameters;
    // false when nothing was sent.
    QCoro::Task<bool> storeWithin(Exchange &exchange, int parameterCount);
    QCoro::Task<> eraseSettings();
    // Request Settings from Pedal, and the automatic request (the same,
    // except that it says nothing in the status line when it succeeds, so
    // that "Upload complete" stays there).
    QCoro::Task<> requestSettings(bool automatic = false);
    // The same within an exchange that already holds the line; true when
    // the settings were read and shown.
    QCoro::Task<bool> requestWithin(Exchange &exchange);
    // The settings request within an exchange, with the parameters' sending
    // held off while the answer is applied; true when it was applied.
    QCoro::Task<bool> readBack(Exchange &exchange);
    // The settings request for `parameterCount` parameters within an
    // exchange, its answer decoded but shown nowhere: the numbers of a
    // complete answer, or nullopt.
    QCoro::Task<std::optional<QList<quint8>>> readSettingsBlock(Exchange &exchange, int parameterCount);
    void scheduleAutomaticRequest() { m_autoRequest.start(); }
    void cancelAutomaticRequest() { m_autoRequest.stop(); }
    bool isAutomaticRequestScheduled() const { return m_autoRequest.isActive(); }
    // The numbers of the last settings reply that was applied.
    QList<quint8> receivedBytes() const { return m_receivedBytes; }

signals:
    void liveChanged(bool on);
    void bypassChanged(bool on);
    void midiChannelChanged(int item);
    void modeChanged();
    void bankChanged(int bank);
    // The user chose FX bank mode: the selection starts afresh.
    void bankModeChosen();
    // A settings answer was shown on the parameters.
    void settingsApplied();
    // The store command went out; the pedal keeps what it plays.
    void settingsStored();
    // The pedal's settings and effects were erased.
    void settingsErased();

private:
    QCoro::Task<bool> request(Exchange &exchange);
    // Whether a command can reach the pedal now: the status line says so
    // when it cannot (the command is still sent, and the transport reports
    // the failure in its own words).
    bool linked() const;
    QCoro::Task<WaitStatus> receiveSettingsReply(Exchange &exchange, int expectedNumbers, QByteArray &received);
    void showMidiChannel();
    void receiveMode();
    void writeModeFile(const QByteArray &word);

    PedalSession &m_session;
    ParameterModel &m_parameters;
    EepromTools &m_eeprom;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    EditorActions &m_actions;
    SettingsFolder &m_folder;
    StatusLine &m_status;
    ClockTimer m_autoRequest;
    OverwriteHook m_overwriteHook;

    bool m_liveOn = false;
    bool m_bypassed = false;
    int m_checkedMidiChannel = -1;
    bool m_presetChecked = false;
    bool m_bankChecked = false;
    int m_bank = -1;
    bool m_requestPending = false;
    QList<quint8> m_receivedBytes;
};
