// What the pedal sends on its own, picked up by the 1 ms read timer: bank and
// effect changes made on the pedal, the end of an upload, its knobs and
// switches moving, and EEPROM dumps.
#include "shell/ui/TformMain.h"

#include "catalogue/Catalogue.h"
#include "editor/ui/TformFXParameters.h"
#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"
#include "shell/ui/ToggleSwitch.h"

#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>

namespace {

// Bytes as the log shows them: ASCII, with every byte above 127 as "?".
QString asciiText(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        text[i] = b > 127 ? QLatin1Char('?') : QLatin1Char(char(b));
    }
    return text;
}

constexpr int LastKnobSource = 4;
constexpr int FirstSwitchSource = 5;
constexpr int LastSwitchSource = 10;
constexpr int ExpressionSource = 11;

// The selector position a value 0..1023 stands for: the range is cut into
// equal steps, and a full-scale value that lands past the last step (or any
// larger value the pedal may send) takes the last position.
int selectorPosition(int value, int positions)
{
    const int step = 1024 / positions;
    if (step <= 0)
        return -1;
    int p = value / step;
    if (p >= positions)
        p = p - 1;
    return qMin(p, positions - 1);
}

} // namespace

// The read timer polls every millisecond while the pedal talks. Waking the
// event loop a thousand times a second costs a few per cent of a core, so
// after a quiet spell it polls every 10 ms until the next byte arrives: a
// knob turned on the pedal is still shown within a frame.
constexpr int BusyReadIntervalMs = 1;
constexpr int QuietReadIntervalMs = 10;
constexpr int QuietTicksBeforeSlowing = 200;

void TformMain::Timer_USB_readTimer()
{
    m_ctx.transport.queuedBytes = 0;
    ReadPedalEvents();
    quietReadTicks = m_ctx.transport.queuedBytes > 0 ? 0 : qMin(quietReadTicks + 1, QuietTicksBeforeSlowing);
    const int interval = quietReadTicks < QuietTicksBeforeSlowing ? BusyReadIntervalMs : QuietReadIntervalMs;
    if (Timer_USB_read->interval() != interval)
        Timer_USB_read->setInterval(interval);
}

void TformMain::ReadPedalEvents()
{
    if (pedalEventTickRunning)
        return;
    D2XXUnit &transport = m_ctx.transport;
    pedalEventTickRunning = true;
    transport.showTransportErrors = false;
    // Whatever this tick does, errors are shown again after it.
    const auto endOfTick = qScopeGuard([this, &transport] {
        transport.showTransportErrors = true;
        pedalEventTickRunning = false;
    });

    // The timer fires every millisecond: when nothing is queued the tick is
    // one queue query and nothing else.
    if (transport.GetUsbQueueStatus() != FT_OK || transport.queuedBytes == 0)
        return;
    const quint32 n = transport.ReadUsbDevice();
    if (n == 0)
        return;
    const QByteArrayView read(transport.receiveBuffer.data(), qsizetype(n));
    m_ctx.log.PrintLine(QStringLiteral("Data(ASCII): ") + asciiText(read));

    const QList<PedalEventReader::Event> events = pedalEventReader.feed(read, m_ctx.clock.nowMs());
    for (const PedalEventReader::Event &event : events) {
        switch (event.kind) {
        case PedalEventReader::Kind::BankReport:
            ShowPedalBank(event.number);
            break;
        case PedalEventReader::Kind::EffectReport:
            ShowEffectFromPedalList(event.number);
            break;
        case PedalEventReader::Kind::MalformedReport: {
            // The pedal's own reports carry no line ends; lines are an answer
            // that came after its exchange had given up waiting.
            if (event.bytes.contains('\r') || event.bytes.contains('\n')) {
                m_ctx.log.PrintLine(QStringLiteral("late answer dropped: ") + asciiText(event.bytes));
                break;
            }
            const QString what = event.bytes.startsWith('0') ? QStringLiteral("a bank") : QStringLiteral("an effect");
            m_ctx.dialogs.information(QStringLiteral("The pedal sent %1 report that is not a number: ").arg(what)
                                      + asciiText(event.bytes));
            break;
        }
        case PedalEventReader::Kind::UploadComplete:
            lblStatus->setText(QStringLiteral("Upload complete"));
            uploadWatchdog->stop();
            TimerAutoRequest->start();
            break;
        case PedalEventReader::Kind::ControlChange:
            ApplyPedalControlChange(event.bytes);
            break;
        case PedalEventReader::Kind::EepromDump: {
            for (int p = 0; p < PedalEventReader::EepromSize; ++p)
                m_ctx.log.PrintLine(QStringLiteral("%1: %2")
                                        .arg(p)
                                        .arg(quint8(event.bytes.at(p + 1)), 2, 16, QLatin1Char('0'))
                                        .toUpper());
            if (PedalEventReader::isErasedDump(event.bytes))
                m_ctx.dialogs.information(QStringLiteral("Memory Erased"));
            break;
        }
        case PedalEventReader::Kind::DroppedPartial:
            m_ctx.log.PrintLine(QStringLiteral("incomplete pedal message dropped: %1 bytes").arg(event.bytes.size()));
            break;
        }
    }
}

void TformMain::ShowPedalBank(int bank)
{
    switch (bank) {
    case 0:
        rdbtnBank1->setChecked(true);
        break;
    case 1:
        rdbtnBank2->setChecked(true);
        break;
    case 2:
        rdbtnBank3->setChecked(true);
        break;
    default:
        break;
    }
}

void TformMain::ShowEffectFromPedalList(int effectNumber)
{
    const std::optional<QString> name = m_ctx.catalogue.effectNameForNumber(effectNumber);
    if (!name) {
        m_ctx.dialogs.information(
            QStringLiteral("The pedal reports effect number %1, which is not in the effect list.").arg(effectNumber));
        return;
    }
    m_ctx.state.storedEffectName = *name;
    m_ctx.log.PrintLine(QStringLiteral("effect from list: ") + *name);
    m_ctx.state.selectedEffectName = *name;
    m_ctx.state.storedEffectSelected = true;
    btnRequest->setEnabled(true);
    btnRequest->setFocus();
    showStoredEffect(ShowVariant::PedalEvent);
}

void TformMain::ApplyPedalControlChange(const QByteArray &message)
{
    TformFXParameters *fx = m_windows.fxParameters;
    if (!fx || message.size() < PedalEventReader::ControlChangeSize)
        return;
    const int source = quint8(message[1]);
    const int i = quint8(message[2]);
    const int high = quint8(message[3]);
    const int value = high * 256 + quint8(message[4]);
    // The pedal names a parameter by its control index; the tables hold 16.
    if (i >= 16)
        return;

    // The controls changed here must not send their new value back.
    m_ctx.state.pedalEventInProgress = true;
    const auto lower = qScopeGuard([this] { m_ctx.state.pedalEventInProgress = false; });

    const bool knobOrSwitchIndex = i < fx->numPots + fx->numSwitches;
    auto setSelector = [fx, i, value] {
        const int positions = fx->multiSwitchPositions[i];
        QComboBox *selector = fx->cmbMultiSwitch[i];
        if (positions <= 0 || !selector)
            return;
        const int p = selectorPosition(value, positions);
        if (p >= 0 && p < selector->count())
            selector->setCurrentIndex(p);
    };

    if (source <= LastKnobSource) {
        if (knobOrSwitchIndex) {
            if (QSlider *knob = fx->trkPot[i]) {
                knob->setValue(value);
                m_ctx.log.PrintLine(QStringLiteral("%1").arg(high * 256, 8, 16, QLatin1Char('0')).toUpper());
            }
        } else {
            setSelector();
        }
    } else if (source >= FirstSwitchSource && source <= LastSwitchSource) {
        const bool on = (value & 0xFFFF) != 0;
        if (ToggleSwitch *sw = fx->swParameter[i])
            sw->setOn(on);
        if (QPushButton *button = fx->btnParameter[i]) {
            if (button->isCheckable())
                button->setChecked(on);
            else
                button->setDown(on);
        }
    } else if (source == ExpressionSource) {
        if (knobOrSwitchIndex) {
            if (QSlider *knob = fx->trkPot[i])
                knob->setValue(value);
        } else {
            setSelector();
        }
    }
}

void TformMain::stopPedalEvents()
{
    Timer_USB_read->stop();
    pedalEventReader.reset();
}
