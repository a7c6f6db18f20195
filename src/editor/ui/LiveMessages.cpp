// Live parameter messages: every change of a knob, switch, push button or
// selector goes to the pedal at once as a 7-byte parameter write.
#include "TformFXParameters.h"

#include "link/Clock.h"
#include "protocol/Communication.h"
#include "protocol/PedalCommands.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/ui/ToggleSwitch.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// On the wire a value travels as value x 8192 in 32 big-endian bits.
constexpr quint32 OnValue = 1024;

} // namespace

PedalCommand TformFXParameters::parameterMessage(int i, quint32 value, int pauseAfterMs) const
{
    return PedalCommands::parameter(parameterAddress[i].toUShort(nullptr, 16), value, pauseAfterMs);
}

void TformFXParameters::PotParameterChange(QObject *Sender)
{
    if (m_ctx.state.requestInProgress || m_ctx.state.pedalEventInProgress)
        return;
    for (int i = 0; i < numPots; ++i)
        if (trkPot[i] && trkPot[i] == Sender)
            sendPot(i);
}

void TformFXParameters::SwitchParameterOnSwitch(QObject *Sender)
{
    if (m_ctx.state.requestInProgress)
        return;
    for (int i = numPots; i < numPots + numSwitches; ++i) {
        if (swParameter[i] && swParameter[i] == Sender) {
            sendSwitch(i);
            showSwitchState(i);
        }
    }
}

void TformFXParameters::ButtonParameterClick(QObject *Sender)
{
    if (m_ctx.state.requestInProgress)
        return;
    for (int i = numPots; i < numPots + numSwitches; ++i) {
        if (btnParameter[i] && btnParameter[i] == Sender) {
            sendButton(i);
            btnParameter[i]->clearFocus();
        }
    }
}

void TformFXParameters::MultiSwitchOnChange(QObject *Sender)
{
    if (m_ctx.state.requestInProgress)
        return;
    for (int i = numPots + numSwitches; i < numParameters; ++i)
        if (cmbMultiSwitch[i] && cmbMultiSwitch[i] == Sender)
            sendMultiSwitch(i);
}

void TformFXParameters::sendPot(int i)
{
    if (i < 0 || i >= 16 || !trkPot[i])
        return;
    // A drag sends one message per step; the pause keeps them apart.
    const PedalCommand message = parameterMessage(i, quint32(qBound(0, trkPot[i]->value(), 1023)), 1);
    m_ctx.log.PrintLine(QStringLiteral("data sent pot ") + QString::number(i) + QStringLiteral(": ") + message.text());
    m_ctx.comm.send(message);
}

void TformFXParameters::sendSwitch(int i)
{
    if (i < 0 || i >= 16 || !swParameter[i])
        return;
    const PedalCommand message = parameterMessage(i, swParameter[i]->isOn() ? OnValue : 0);
    m_ctx.log.AppendLine(QStringLiteral("data sent switch ") + QString::number(i) + QStringLiteral(": ") + message.text());
    m_ctx.comm.send(message);
}

void TformFXParameters::showSwitchState(int i)
{
    if (i < 0 || i >= 16 || !swParameter[i] || !lblSwitchState[i])
        return;
    lblSwitchState[i]->setText(swParameter[i]->isOn() ? switchOnText[i] : switchOffText[i]);
}

void TformFXParameters::sendButton(int i)
{
    if (i < 0 || i >= 16)
        return;
    // A push button is a toggle on the pedal: each click sends the other
    // state than the last one it sent.
    quint32 value = 0;
    if (buttonLatch[i] == 0) {
        value = OnValue;
        buttonLatch[i] = 1;
    } else {
        buttonLatch[i] = 0;
    }
    const PedalCommand message = parameterMessage(i, value);
    m_ctx.log.AppendLine(QStringLiteral("data sent button ") + QString::number(i) + QStringLiteral(": ") + message.text());
    m_ctx.comm.send(message);
}

void TformFXParameters::sendMultiSwitch(int i)
{
    if (i < 0 || i >= 16 || !cmbMultiSwitch[i] || multiSwitchPositions[i] <= 0)
        return;
    const int position = cmbMultiSwitch[i]->currentIndex();
    // Nothing selected is no position the pedal knows; there is nothing to send.
    if (position < 0)
        return;
    const quint32 step = 1024 / quint32(multiSwitchPositions[i]);
    const PedalCommand message = parameterMessage(i, quint32(position) * step);
    m_ctx.log.PrintLine(QStringLiteral("data sent multiswitch ") + QString::number(i) + QStringLiteral(": ") + message.text());
    m_ctx.comm.send(message);
}

void TformFXParameters::bypass(bool setBypass)
{
    m_ctx.comm.send(PedalCommands::bypass(setBypass));
}
