/*
 * Builds a window of knobs, switches, an expression slider, bank buttons, an effect list and two
 * LEDs over a SimulatedPedal, and turns their signals into the pedal's reports. Each control
 * handler walks the pedal's 16-entry assignment table and sends one control change for every
 * parameter assigned to that control. A timer calls refresh every RefreshMs and counts ticks.
 * refresh reads the pedal back into the LEDs, status text, assignment labels, bank buttons and
 * picker, so the display follows the pedal rather than the widgets' own state. The picker's items
 * and m_effectNumbers are built together and share indices; m_updatingPicker keeps programmatic
 * selection from sending reports.
 */
#include "PedalFrontPanel.h"

#include "PedalLed.h"
#include "catalogue/ResourceStore.h"
#include "sim/SimulatedBackend.h"
#include "sim/SimulatedPedal.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDial>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The reverse-flag value under which a parameter gets the mirrored value, ValueMax - v.
constexpr quint8 ReverseOn = 0x01;
// Top of the 10-bit range shared by the dials, the slider and the reports.
constexpr int ValueMax = 1023;
// LED codes of the pedal's LED table.
constexpr quint8 LedSx = 0;
constexpr quint8 LedDx = 1;
constexpr quint8 LedRed = 2;
constexpr quint8 LedGreen = 3;
// A readback shown on an LED blinks: four refreshes on, four off.
constexpr int BlinkTicks = 4;

// Amber marks a readback of an LED's own code; red and green show those two codes on SX.
const QColor Amber(0xff, 0xb0, 0x20);
const QColor Red(0xff, 0x30, 0x28);
const QColor Green(0x30, 0xe0, 0x50);

// Qt style sheet that selects widgets by object name and by the role property set in caption and
// drivesLabel, so those names must stay in step with the constructor.
const char *const PanelStyle = R"(
PedalFrontPanel { background: #1b1c1f; }
QFrame#pedalBody {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #45484e, stop:1 #26282c);
    border: 2px solid #0c0c0d; border-radius: 16px;
}
QWidget#pedalControls { background: transparent; }
QLabel { color: #e2e2e2; background: transparent; }
QLabel#brand { color: #f4f4f4; font-size: 16px; font-weight: bold; letter-spacing: 4px; }
QLabel[role="caption"] { color: #cfcfcf; font-weight: bold; }
QLabel[role="drive"] { color: #f0b040; font-size: 10px; }
QLabel#status {
    background: #0e1a10; color: #8cf59a; border: 1px solid #050805; border-radius: 5px;
    padding: 4px 6px; font-family: monospace; font-size: 11px;
}
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5c6067, stop:1 #3a3d42);
    color: #f0f0f0; border: 1px solid #0c0c0d; border-radius: 5px; padding: 4px 8px; min-width: 30px;
}
QPushButton:pressed { background: #c98f1c; color: #111; }
QPushButton:checked { background: #d9a030; color: #111; }
QPushButton:disabled { color: #777; }
QPushButton#footswitch {
    min-width: 64px; max-width: 64px; min-height: 64px; max-height: 64px; padding: 0px;
    border: 3px solid #16171a; border-radius: 35px; color: #222; font-weight: bold;
    background: qradialgradient(cx:0.4, cy:0.35, radius:0.75, fx:0.35, fy:0.3,
                                stop:0 #fafafa, stop:0.55 #b5b8bd, stop:1 #6d7076);
}
QPushButton#footswitch:pressed {
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.75, stop:0 #c8cacd, stop:1 #55585d);
}
QComboBox {
    background: #2e3035; color: #f0f0f0; border: 1px solid #0c0c0d; border-radius: 4px; padding: 2px 6px;
}
QComboBox QAbstractItemView { background: #2e3035; color: #f0f0f0; selection-background-color: #d9a030; }
QSlider::groove:horizontal { height: 6px; background: #141517; border-radius: 3px; }
QSlider::sub-page:horizontal { background: #c98f1c; border-radius: 3px; }
QSlider::handle:horizontal {
    width: 14px; margin: -6px 0; border-radius: 7px; background: #d8d8d8; border: 1px solid #111;
}
QDial { background: #2a2c30; }
)";

// Effect numbers as the effect list writes them: two upper-case hex digits.
QString hexNumber(int n)
{
    // Field width 2 with '0' fill pads short numbers before upper-casing: 10 gives "0A" and 255
    // gives "FF"; 256 and above get more digits.
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The role property is what the style sheet's QLabel[role="caption"] rule matches.
    label->setProperty("role", "caption");
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *drivesLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("role", "drive");
    label->setAlignment(Qt::AlignHCenter);
    label->setMinimumWidth(56);
    // Room for a line even when the control drives nothing, so that the
    // panel does not jump when assignments arrive.
    label->setMinimumHeight(QFontMetrics(label->font()).height());
    return label;
}

} // namespace

// Builds the layout top to bottom (LEDs, knob grid, switches, expression, bank and effect row,
// footswitch, status) and wires each widget to the handler for its control code. It then starts
// the refresh timer and refreshes once so the panel is correct before the first tick.
PedalFrontPanel::PedalFrontPanel(SimulatedBackend &backend, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_backend(backend)
{
    setObjectName(QStringLiteral("PedalFrontPanel"));
    setWindowTitle(QStringLiteral("Pedal"));
    // Without WA_StyledBackground, a QWidget subclass does not paint the style sheet's background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(PanelStyle));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto *body = new QFrame(this);
    body->setObjectName(QStringLiteral("pedalBody"));
    outer->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(8);

    // LEDs and the name plate.
    auto *top = new QHBoxLayout;
    m_ledSx = new PedalLed(QStringLiteral("SX"), body);
    m_ledSx->setToolTip(QStringLiteral("SX: blinks while a readback is shown on SX, RED or GREEN"));
    m_ledDx = new PedalLed(QStringLiteral("DX"), body);
    m_ledDx->setToolTip(QStringLiteral("DX: lit while the effect is on, dark when bypassed; blinks for a readback"));
    auto *brand = new QLabel(QStringLiteral("STRELL X"), body);
    brand->setObjectName(QStringLiteral("brand"));
    brand->setAlignment(Qt::AlignCenter);
    top->addWidget(m_ledSx);
    top->addStretch();
    top->addWidget(brand);
    top->addStretch();
    top->addWidget(m_ledDx);
    column->addLayout(top);

    m_controls = new QWidget(body);
    m_controls->setObjectName(QStringLiteral("pedalControls"));
    // Grid rows are: 0 dials, 1 captions, 2 drive labels, 4 switches, 5 their drive labels, 7
    // expression, 9 bank and effect, 11 footswitch. Rows 3, 6, 8 and 10 are spacers given only a
    // minimum height.
    auto *grid = new QGridLayout(m_controls);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    column->addWidget(m_controls);

    // The five knobs.
    for (int i = 0; i < KnobCount; ++i) {
        auto *dial = new QDial(m_controls);
        dial->setObjectName(QStringLiteral("knob") + controlName(i));
        dial->setRange(0, ValueMax);
        dial->setNotchesVisible(true);
        dial->setNotchTarget(60);
        dial->setFixedSize(58, 58);
        dial->setToolTip(controlName(i));
        // The loop index is also the control code, since KI..KV are 0..4.
        connect(dial, &QDial::valueChanged, this, [this, i](int v) { turnControl(i, v); });
        m_knobs[i] = dial;
        m_drives[i] = drivesLabel(m_controls);
        grid->addWidget(dial, 0, i, Qt::AlignHCenter);
        grid->addWidget(caption(controlName(i), m_controls), 1, i);
        grid->addWidget(m_drives[i], 2, i);
    }
    grid->setRowMinimumHeight(3, 8);

    // B1..B3 and the remote switch.
    const auto addSwitch = [this, grid](int code, int col) {
        auto *button = new QPushButton(controlName(code), m_controls);
        button->setObjectName(QStringLiteral("switch") + controlName(code));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, code] { pressSwitch(code); });
        m_drives[code] = drivesLabel(m_controls);
        grid->addWidget(button, 4, col);
        grid->addWidget(m_drives[code], 5, col);
        return button;
    };
    for (int b = 0; b < 3; ++b)
        m_buttons[b] = addSwitch(B1 + b, b);
    m_remote = addSwitch(RMT, 4);
    m_remote->setToolTip(QStringLiteral("Remote switch"));

    // The expression input.
    auto *expRow = new QHBoxLayout;
    auto *expLabel = caption(QStringLiteral("EXP"), m_controls);
    m_expression = new QSlider(Qt::Horizontal, m_controls);
    m_expression->setObjectName(QStringLiteral("expression"));
    m_expression->setRange(0, ValueMax);
    m_expression->setToolTip(QStringLiteral("Expression input"));
    connect(m_expression, &QSlider::valueChanged, this, [this](int v) { turnControl(EXP, v); });
    m_drives[EXP] = drivesLabel(m_controls);
    m_drives[EXP]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    expRow->addWidget(expLabel);
    expRow->addWidget(m_expression, 1);
    expRow->addWidget(m_drives[EXP]);
    grid->setRowMinimumHeight(6, 6);
    grid->addLayout(expRow, 7, 0, 1, KnobCount);

    // Banks and the effect list.
    auto *selectRow = new QHBoxLayout;
    selectRow->addWidget(caption(QStringLiteral("Bank"), m_controls));
    m_bankGroup = new QButtonGroup(this);
    // Not exclusive, because the checked bank comes only from the pedal in refreshBankAndEffect,
    // and in preset mode no bank is checked.
    m_bankGroup->setExclusive(false);
    static const char *const bankNames[BankCount] = { "I", "II", "III" };
    for (int b = 0; b < BankCount; ++b) {
        auto *button = new QPushButton(QString::fromLatin1(bankNames[b]), m_controls);
        button->setObjectName(QStringLiteral("bank") + QString::fromLatin1(bankNames[b]));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QStringLiteral("FX bank %1").arg(QString::fromLatin1(bankNames[b])));
        m_bankGroup->addButton(button, b);
        m_bankButtons[b] = button;
        selectRow->addWidget(button);
    }
    // The pedal decides which bank is lit; the refresh shows it.
    connect(m_bankGroup, &QButtonGroup::idClicked, this, [this](int b) {
        selectBank(b);
        refresh();
    });
    selectRow->addSpacing(8);
    m_effectPicker = new QComboBox(m_controls);
    m_effectPicker->setObjectName(QStringLiteral("effectPicker"));
    m_effectPicker->setToolTip(QStringLiteral("Take an effect from the pedal's list"));
    m_effectPicker->setMinimumContentsLength(16);
    // The list is filled before its signal is connected, so building it sends no effect report.
    buildEffectPicker();
    connect(m_effectPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is "(no effect)" and is never sent. m_updatingPicker is set while refresh
        // changes the selection, so only a user's choice reaches pickEffect.
        if (m_updatingPicker || index <= 0 || index >= m_effectNumbers.size())
            return;
        pickEffect(m_effectNumbers.at(index));
    });
    selectRow->addWidget(m_effectPicker, 1);
    grid->setRowMinimumHeight(8, 6);
    grid->addLayout(selectRow, 9, 0, 1, KnobCount);

    // The footswitch: a tap is FS, holding it is FL.
    auto *footRow = new QHBoxLayout;
    m_drives[FS] = drivesLabel(m_controls);
    m_drives[FS]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_drives[FL] = drivesLabel(m_controls);
    m_drives[FL]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_footswitch = new QPushButton(QStringLiteral("FS"), m_controls);
    m_footswitch->setObjectName(QStringLiteral("footswitch"));
    m_footswitch->setFocusPolicy(Qt::NoFocus);
    m_footswitch->setToolTip(QStringLiteral("Footswitch: tap for FS, hold %1 ms for FL").arg(LongPressMs));
    auto *fsCaption = new QLabel(QStringLiteral("tap: FS"), m_controls);
    fsCaption->setProperty("role", "caption");
    auto *flCaption = new QLabel(QStringLiteral("hold: FL"), m_controls);
    flCaption->setProperty("role", "caption");
    auto *fsSide = new QVBoxLayout;
    fsSide->addStretch();
    fsSide->addWidget(fsCaption, 0, Qt::AlignRight);
    fsSide->addWidget(m_drives[FS], 0, Qt::AlignRight);
    fsSide->addStretch();
    auto *flSide = new QVBoxLayout;
    flSide->addStretch();
    flSide->addWidget(flCaption, 0, Qt::AlignLeft);
    flSide->addWidget(m_drives[FL], 0, Qt::AlignLeft);
    flSide->addStretch();
    footRow->addLayout(fsSide, 1);
    footRow->addSpacing(10);
    footRow->addWidget(m_footswitch);
    footRow->addSpacing(10);
    footRow->addLayout(flSide, 1);
    grid->setRowMinimumHeight(10, 8);
    grid->addLayout(footRow, 11, 0, 1, KnobCount);

    // Pressing starts this single-shot timer and an early release stops it; if it fires first, the
    // hold counts as FL and the release sends nothing.
    m_longPress = new QTimer(this);
    m_longPress->setObjectName(QStringLiteral("longPress"));
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(LongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressFired = true;
        pressSwitch(FL);
    });
    connect(m_footswitch, &QPushButton::pressed, this, &PedalFrontPanel::footswitchPressed);
    connect(m_footswitch, &QPushButton::released, this, &PedalFrontPanel::footswitchReleased);

    m_status = new QLabel(body);
    m_status->setObjectName(QStringLiteral("status"));
    // Plain text, so effect names shown here are never read as rich text.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(330);
    column->addWidget(m_status);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(RefreshMs);
    // m_ticks counts refreshes and sets the LED blink phase.
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        ++m_ticks;
        refresh();
    });
    m_refreshTimer->start();
    refresh();
}

QString PedalFrontPanel::controlName(int code)
{
    static const char *const names[ControlCount]
        = { "KI", "KII", "KIII", "KIV", "KV", "B1", "B2", "B3", "FS", "FL", "RMT", "EXP" };
    // Codes outside 0..ControlCount-1 give an empty string rather than an out-of-range read.
    return code >= 0 && code < ControlCount ? QString::fromLatin1(names[code]) : QString();
}

QPushButton *PedalFrontPanel::switchButton(int code) const
{
    // B1..B3 map to m_buttons by offset, and FS and FL share the single footswitch button; knobs
    // and EXP have no button and give nullptr.
    if (code >= B1 && code <= B3)
        return m_buttons.at(code - B1);
    if (code == RMT)
        return m_remote;
    if (code == FS || code == FL)
        return m_footswitch;
    return nullptr;
}

SimulatedPedal &PedalFrontPanel::pedal()
{
    return m_backend.pedal();
}

// --- what the controls do ---------------------------------------------------

void PedalFrontPanel::turnControl(int code, int value)
{
    // Only the knobs KI..KV (0..4) and EXP carry a value; switch codes are ignored.
    if (code != EXP && (code < KI || code >= KnobCount))
        return;
    SimulatedPedal &p = pedal();
    // This check also covers direct calls, which bypass the widgets that refresh disables in the
    // bootloader.
    if (p.inBootloader())
        return;
    const int v = qBound(0, value, ValueMax);
    // One report for every parameter the control drives.
    for (int i = 0; i < 16; ++i) {
        if (p.assignment(i) != code)
            continue;
        // A reversed parameter gets the mirrored value: a dial at 1000 sends 23 for it.
        p.sendControlChange(code, i, p.reverseFlag(i) == ReverseOn ? ValueMax - v : v);
    }
}

void PedalFrontPanel::pressSwitch(int code)
{
    if (code < B1 || code > RMT)
        return;
    SimulatedPedal &p = pedal();
    if (p.inBootloader())
        return;
    // Switches toggle: each parameter on the switch flips and keeps its new
    // state.
    for (int i = 0; i < 16; ++i) {
        if (p.assignment(i) != code)
            continue;
        // The new state is the opposite of the stored field: a field of 0 sends 1, and any other
        // value sends 0.
        const bool on = p.parameterField(i) == 0;
        p.sendControlChange(code, i, on ? 1 : 0);
    }
    // Bypass and preset functions on the same switch run after its parameter reports.
    if (p.bypassAssignment() == code)
        p.setBypassed(!p.bypassed());
    if (p.presetAssignment() == code) {
        // Bank mode steps through banks I, II, III and back to I, so from bank index 2 the report
        // is bank 0; preset mode moves to the next effect in the list.
        if (p.bankMode())
            p.sendBankReport((p.bankOrPresetNumber() + 1) % BankCount);
        else
            nextEffect();
    }
    // Refreshing here shows the result at once instead of at the next tick.
    refresh();
}

void PedalFrontPanel::selectBank(int bank)
{
    if (bank < 0 || bank >= BankCount)
        return;
    SimulatedPedal &p = pedal();
    if (p.inBootloader())
        return;
    // This only sends the report; the lit bank button follows from the pedal on refresh.
    p.sendBankReport(bank);
}

void PedalFrontPanel::pickEffect(int effectNumber)
{
    SimulatedPedal &p = pedal();
    if (p.inBootloader())
        return;
    p.sendEffectReport(effectNumber);
    refresh();
}

// Preset change in preset mode: the next effect of the pedal's list.
void PedalFrontPanel::nextEffect()
{
    // At least one real effect besides the "(no effect)" entry is needed.
    if (m_effectNumbers.size() < 2)
        return;
    // A current index of 0 or -1, or the last entry, wraps to entry 1: with numbers [-1, 3, 7],
    // effect 3 moves to 7 and effect 7 moves to 3.
    const int current = m_effectNumbers.indexOf(pedal().effectNumber());
    int next = current + 1;
    if (current <= 0 || next >= m_effectNumbers.size())
        next = 1;
    pickEffect(m_effectNumbers.at(next));
}

void PedalFrontPanel::footswitchPressed()
{
    // Cleared on each press so that an earlier long press does not swallow this release.
    m_longPressFired = false;
    m_longPress->start();
}

void PedalFrontPanel::footswitchReleased()
{
    // The timer has already fired and sent FL, so the release sends nothing more.
    if (m_longPressFired)
        return;
    m_longPress->stop();
    pressSwitch(FS);
}

// --- showing the pedal ------------------------------------------------------

void PedalFrontPanel::buildEffectPicker()
{
    // Entry 0 is always "(no effect)" with number -1, so m_effectNumbers stays aligned with the
    // picker indices even when the list resource is missing.
    m_effectNumbers.clear();
    m_effectPicker->clear();
    m_effectPicker->addItem(QStringLiteral("(no effect)"));
    m_effectNumbers.append(-1);
    const std::optional<QByteArray> list = ResourceStore::load(QStringLiteral("effect_list"));
    if (!list)
        return;
    const QStringList lines = splitResourceLines(*list);
    // The line index is the effect number. Blank names and names equal to "empty" are left out, so
    // picker index and effect number can differ.
    for (int n = 0; n < lines.size(); ++n) {
        const QString name = effectName(n);
        if (name.isEmpty() || name.compare(QStringLiteral("empty"), Qt::CaseInsensitive) == 0)
            continue;
        m_effectPicker->addItem(hexNumber(n) + QStringLiteral("  ") + name);
        m_effectNumbers.append(n);
    }
}

// The list is loaded and split once, on first call, into a function-local static shared by every
// panel. A line "x: Name" gives "Name"; a line without a colon is returned whole, trimmed.
QString PedalFrontPanel::effectName(int effectNumber) const
{
    static const QStringList lines = [] {
        const std::optional<QByteArray> list = ResourceStore::load(QStringLiteral("effect_list"));
        return list ? splitResourceLines(*list) : QStringList();
    }();
    if (effectNumber < 0 || effectNumber >= lines.size())
        return {};
    const QString &line = lines.at(effectNumber);
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return (colon < 0 ? line : line.mid(colon + 1)).trimmed();
}

void PedalFrontPanel::refresh()
{
    SimulatedPedal &p = pedal();
    // Disabling the container greys every control but leaves the LEDs and status line, which sit
    // outside it, readable.
    m_controls->setEnabled(!p.inBootloader());
    refreshLeds(p);
    refreshStatus(p);
    refreshAssignments(p);
    refreshBankAndEffect(p);
}

void PedalFrontPanel::refreshLeds(SimulatedPedal &p)
{
    // Both LEDs stay dark in the bootloader or with no effect stored, whatever the LED table
    // holds.
    if (p.inBootloader() || !p.hasEffect()) {
        m_ledSx->setLit(false);
        m_ledDx->setLit(false);
        return;
    }
    bool onSx = false, onDx = false, onRed = false, onGreen = false;
    // All four LED table rows are checked; each known code sets its flag, and unknown codes are
    // ignored.
    for (int r = 0; r < 4; ++r) {
        switch (p.ledCode(r)) {
        case LedSx:
            onSx = true;
            break;
        case LedDx:
            onDx = true;
            break;
        case LedRed:
            onRed = true;
            break;
        case LedGreen:
            onGreen = true;
            break;
        default:
            break;
        }
    }
    // With BlinkTicks 4 and 100 ms ticks, ticks 0-3 are on and 4-7 off, an 0.8 s blink period.
    const bool blinkOn = (m_ticks / BlinkTicks) % 2 == 0;
    // SX shows a readback, in the colour it was given.
    if (onSx || onRed || onGreen)
        m_ledSx->setLit(blinkOn, onSx ? Amber : (onRed ? Red : Green));
    else
        m_ledSx->setLit(false);
    // DX shows the effect on; a readback on DX makes it blink while on.
    const bool effectOn = !p.bypassed();
    // DX is dark while bypassed; when the effect is on, it is steady green, or blinking amber
    // while a readback is on DX.
    m_ledDx->setLit(effectOn && (!onDx || blinkOn), onDx ? Amber : Green);
}

void PedalFrontPanel::refreshStatus(SimulatedPedal &p)
{
    QStringList first;
    if (p.inBootloader())
        first << QStringLiteral("BOOTLOADER");
    else
        first << QStringLiteral("Firmware %1").arg(p.firmwareVersion());
    // Banks are shown from 1, so bank 0 reads "FX bank 1".
    first << (p.bankMode() ? QStringLiteral("FX bank %1").arg(p.bankOrPresetNumber() + 1)
                           : QStringLiteral("Preset mode"));
    first << (p.liveMode() ? QStringLiteral("Live ON") : QStringLiteral("Live OFF"));
    // Channel 0 is shown as omni; other channels print as stored.
    first << (p.midiChannel() == 0 ? QStringLiteral("MIDI OMNI") : QStringLiteral("MIDI %1").arg(p.midiChannel()));

    QString second;
    if (!p.hasEffect()) {
        second = QStringLiteral("No effect");
    } else {
        const int number = p.effectNumber();
        const QString name = effectName(number);
        second = QStringLiteral("Effect ") + hexNumber(number);
        if (!name.isEmpty())
            second += QLatin1Char(' ') + name;
        second += QStringLiteral(" v%1").arg(p.effectVersion());
        second += p.bypassed() ? QStringLiteral(" | bypassed") : QStringLiteral(" | on");
    }
    const QString text = first.join(QStringLiteral(" | ")) + QLatin1Char('\n') + second;
    // Text is set only when it differs, so unchanged ticks leave the label alone.
    if (m_status->text() != text)
        m_status->setText(text);
}

void PedalFrontPanel::refreshAssignments(SimulatedPedal &p)
{
    // Collects, for each control, the labels of what it drives: "#3" for parameter 3, "#3r" when
    // reversed, plus BYP and BANK or PRESET.
    std::array<QStringList, ControlCount> drives;
    for (int i = 0; i < 16; ++i) {
        const int code = p.assignment(i);
        // Assignment codes at or above ControlCount are not shown under any control.
        if (code < ControlCount) {
            const QString mark = p.reverseFlag(i) == ReverseOn ? QStringLiteral("#%1r") : QStringLiteral("#%1");
            drives[code] << mark.arg(i);
        }
    }
    if (p.bypassAssignment() < ControlCount)
        drives[p.bypassAssignment()] << QStringLiteral("BYP");
    if (p.presetAssignment() < ControlCount)
        drives[p.presetAssignment()] << (p.bankMode() ? QStringLiteral("BANK") : QStringLiteral("PRESET"));
    for (int c = 0; c < ControlCount; ++c) {
        const QString text = drives[c].join(QLatin1Char(' '));
        // Only labels whose text changed are updated.
        if (m_drives[c] && m_drives[c]->text() != text)
            m_drives[c]->setText(text);
    }
}

void PedalFrontPanel::refreshBankAndEffect(SimulatedPedal &p)
{
    // A bank button is checked only in bank mode, and only for the pedal's current bank.
    for (int b = 0; b < BankCount; ++b)
        m_bankButtons[b]->setChecked(p.bankMode() && p.bankOrPresetNumber() == b);

    // Leave the list alone while the user has it open.
    if (m_effectPicker->view()->isVisible())
        return;
    // An effect missing from the list selects entry 0, "(no effect)", the same as having no
    // effect.
    int index = p.hasEffect() ? int(m_effectNumbers.indexOf(p.effectNumber())) : 0;
    if (index < 0)
        index = 0;
    if (m_effectPicker->currentIndex() != index) {
        // The flag stops the currentIndexChanged handler from reporting this programmatic change
        // back to the pedal.
        m_updatingPicker = true;
        m_effectPicker->setCurrentIndex(index);
        m_updatingPicker = false;
    }
}
