// Assignments of parameters to the pedal's own controls, reverse flags,
// readback LEDs, and the Assign message that sends them all.
#include "TformFXParameters.h"

#include "link/Clock.h"
#include "protocol/Communication.h"
#include "protocol/PedalCommands.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"
#include "shell/ui/TformMain.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

constexpr int NotAssigned = 255;
constexpr int AssignNonePosition = 12; // "--" in the assignment list
constexpr int LedNonePosition = 4; // "--" in the LED list
constexpr int SwitchNonePosition = 3; // "--" in the bypass / preset list
// The bypass and preset lists start at "FS", the 9th entry of the
// assignment list, so their codes are the position + 8.
constexpr int SwitchCodeOffset = 8;

QString hex2(int code)
{
    return QStringLiteral("%1").arg(code & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void TformFXParameters::boxAssignOnChange(QObject *Sender)
{
    for (int i = 0; i < numParameters; ++i)
        if (boxAssign[i] && boxAssign[i] == Sender)
            assignmentChanged(i);
}

void TformFXParameters::assignmentChanged(int i)
{
    const int p = boxAssign[i]->currentIndex();
    QCheckBox *box = chkReverse[i];
    if (p == AssignNonePosition) {
        parameterAssignment[i] = NotAssigned;
        if (box) {
            box->setEnabled(false);
            // Unchecking sends the reverse-off message through the box's own
            // handler (unless a read-back is running).
            if (box->isChecked())
                box->setChecked(false);
        }
    } else {
        parameterAssignment[i] = p < 0 ? NotAssigned : p;
        if (box)
            box->setEnabled(true);
    }
}

void TformFXParameters::boxAssignRdbcksOnChange(QObject *Sender)
{
    for (int r = 0; r < numReadbacks; ++r)
        if (boxAssignRdbcks[r] && boxAssignRdbcks[r] == Sender)
            readbackChanged(r);
}

void TformFXParameters::readbackChanged(int r)
{
    const int p = boxAssignRdbcks[r]->currentIndex();
    readbackLED[r] = p < 0 ? NotAssigned : p;
    m_ctx.log.PrintLine(hex2(readbackLED[r]));
}

void TformFXParameters::boxAssignBypassOnChange(QObject *Sender)
{
    if (Sender && Sender == boxAssignBypass)
        bypassPresetChanged(false);
}

void TformFXParameters::boxAssignPresetOnChange(QObject *Sender)
{
    if (Sender && Sender == boxAssignPreset)
        bypassPresetChanged(true);
}

void TformFXParameters::bypassPresetChanged(bool preset)
{
    QComboBox *box = preset ? boxAssignPreset : boxAssignBypass;
    if (!box)
        return;
    const int p = box->currentIndex();
    // Nothing visible (a code outside the list) counts as no switch.
    const int code = (p == SwitchNonePosition || p < 0) ? NotAssigned : p + SwitchCodeOffset;
    if (preset) {
        presetAssignment = code;
        m_ctx.log.PrintLine(QStringLiteral("PresetAssignment: ") + hex2(code));
    } else {
        bypassAssignment = code;
        m_ctx.log.PrintLine(QStringLiteral("BypassAssignment: ") + hex2(code));
    }
}

void TformFXParameters::ReverseCheckBoxOnClick(QObject *Sender)
{
    if (m_ctx.state.requestInProgress)
        return;
    for (int i = 0; i < numParameters; ++i) {
        if (!chkReverse[i] || chkReverse[i] != Sender)
            continue;
        const bool on = chkReverse[i]->isChecked();
        reverseParameter[i] = on ? 1 : 0;
        const PedalCommand message = PedalCommands::reverse(i, on);
        m_ctx.log.PrintLine(message.text());
        m_ctx.comm.send(message);
    }
}

void TformFXParameters::EnableRevCheckBoxes()
{
    for (int i = 0; i < numParameters; ++i) {
        if (!chkReverse[i] || !boxAssign[i])
            continue;
        chkReverse[i]->setEnabled(boxAssign[i]->currentIndex() != AssignNonePosition);
        m_ctx.log.PrintLine(chkReverse[i]->isEnabled() ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

void TformFXParameters::DisableBypassAndPresetAssignInBankMode()
{
    // In FX bank mode the footswitch is the pedal's own: short press
    // toggles bypass, long press selects the bank.
    if (!m_ctx.state.bankMode)
        return;
    if (boxAssignBypass) {
        boxAssignBypass->setCurrentIndex(0);
        boxAssignBypass->setEnabled(false);
    }
    if (boxAssignPreset) {
        boxAssignPreset->setCurrentIndex(1);
        boxAssignPreset->setEnabled(false);
    }
}

void TformFXParameters::setParameterAssignments()
{
    for (int i = 0; i < numParameters; ++i)
        if (boxAssign[i])
            boxAssign[i]->setCurrentIndex(
                parameterAssignment[i] == NotAssigned ? AssignNonePosition : parameterAssignment[i]);
}

void TformFXParameters::setReverseParameters()
{
    for (int i = 0; i < numParameters; ++i)
        if (chkReverse[i])
            chkReverse[i]->setChecked(reverseParameter[i] == 1);
}

void TformFXParameters::setReadbackLEDs()
{
    for (int r = 0; r < numReadbacks; ++r)
        if (boxAssignRdbcks[r])
            boxAssignRdbcks[r]->setCurrentIndex(readbackLED[r] == NotAssigned ? LedNonePosition : readbackLED[r]);
}

void TformFXParameters::btnAssignClick()
{
    if (!m_built)
        return;
    PedalCommands::Assignments codes;
    for (int i = 0; i < 16; ++i) {
        codes.parameters[i] = NotAssigned;
        if (i < numParameters && boxAssign[i]) {
            // A selector that shows nothing yet (before the first read-back)
            // goes out as "--", like one set to it.
            const int p = boxAssign[i]->currentIndex();
            parameterAssignment[i] = (p == AssignNonePosition || p < 0) ? NotAssigned : p;
            codes.parameters[i] = quint8(parameterAssignment[i]);
        }
    }
    for (int r = 0; r < 4; ++r) {
        codes.leds[r] = NotAssigned;
        if (r < numReadbacks && boxAssignRdbcks[r]) {
            const int p = boxAssignRdbcks[r]->currentIndex();
            readbackLED[r] = (p == LedNonePosition || p < 0) ? NotAssigned : p;
            codes.leds[r] = quint8(readbackLED[r]);
        }
    }
    codes.bypass = quint8(bypassAssignment);
    codes.preset = quint8(presetAssignment);
    PedalCommand message = PedalCommands::assignment(codes);
    m_ctx.log.PrintLine(message.text());
    if (m_ctx.dialogs.confirm(QStringLiteral("Assign parameters?")) != UserDialogs::Answer::Yes)
        return;
    // A short lock-out keeps a double click from sending the message twice.
    const int lockOutMs = message.pauseAfterMs;
    message.pauseAfterMs = 0;
    m_ctx.comm.send(message);
    m_main.btnAssign->setEnabled(false);
    m_ctx.clock.sleepMs(lockOutMs);
    m_main.btnAssign->setEnabled(true);
}
