// Building the parameter window from the effect's control descriptor and the
// parameter addresses of its image.
#include "TformFXParameters.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "editor/ControlDescriptor.h"
#include "protocol/Communication.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"
#include "shell/ui/ToggleSwitch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// Rows are RowHeight tall and start every RowPitch pixels, so there are 5 px between rows; see
// rowTop.
constexpr int TopMargin = 10;
constexpr int RowPitch = 25;
constexpr int RowHeight = 20;
// The image starts with its destination byte and 2-byte length (6 digits),
// then sixteen 4-digit parameter addresses.
constexpr int AddressesStart = 6;
// Address i covers image characters 6 + 4i to 9 + 4i; address 2, for example, is characters 14 to
// 17.
constexpr int AddressDigits = 4;

int rowTop(int row)
{
    // Row 0 starts at 10 px and row 3 at 10 + 25 * 3 = 85 px.
    return TopMargin + RowPitch * row;
}

const QString AssignHint
    = QStringLiteral("FS = footswitch short press - FL = footswitch long press - RMT = remote switch");
const QString ReverseHint = QStringLiteral("Toggle the Reverse function for the current parameter");

} // namespace

bool TformFXParameters::showForEffect()
{
    const QString effectName = m_ctx.state.selectedEffectName;
    const QString resourceName = format_resource_name(effectName);
    // Logs the reason, shows it to the user and gives false, so a failed check returns from
    // showForEffect in one step.
    auto refuse = [&](const QString &reason) {
        const QString text
            = QStringLiteral("The parameters of the effect \"%1\" cannot be shown: %2.").arg(effectName, reason);
        m_ctx.log.PrintLine(text);
        m_ctx.dialogs.information(text);
        return false;
    };

    // Everything is read and checked before the window or its tables change,
    // so a descriptor that does not fit leaves the editor as it was.
    if (!m_ctx.catalogue.read_file_from_stream(resourceName + QStringLiteral("_ctrls")))
        return false;
    // The descriptor text is the lines of the "_ctrls" resource joined with newlines.
    const ControlDescriptor::ParseResult parsed
        = ControlDescriptor::parse(m_ctx.catalogue.resourceLines.join(QLatin1Char('\n')));
    if (!parsed.ok())
        return refuse(parsed.error);
    // This reference points into parsed and is valid only while parsed lives, which is until
    // showForEffect returns.
    const ControlDescriptor &descriptor = *parsed.descriptor;
    for (const QString &line : descriptor.loadLogLines())
        m_ctx.log.PrintLine(line);

    m_ctx.log.PrintLine(QStringLiteral("resource name: ") + resourceName);
    // When a resource cannot be read, the function returns false without calling refuse, so it
    // shows no message of its own.
    if (!m_ctx.catalogue.read_file_from_stream(resourceName))
        return false;
    // Only the first line of the resource is used; value(0) gives an empty string when the
    // resource has no lines, and the size check below then rejects it.
    const QString image = m_ctx.catalogue.resourceLines.value(0);
    m_ctx.log.PrintLine(QStringLiteral("content: ") + image);
    // Two digits per byte, so a 140-character image is logged as 70 bytes.
    m_ctx.log.PrintLine(QStringLiteral("file content size: ") + QString::number(image.size() / 2));
    const QString addresses = image.mid(AddressesStart, 16 * AddressDigits);
    // Fewer than 64 characters, or anything that is not hex, ends here, before any control or
    // address has changed.
    if (addresses.size() < 16 * AddressDigits || !Communication::isCompleteHex(addresses))
        return refuse(QStringLiteral("its image holds no complete table of parameter addresses"));

    // The previous effect's controls are removed only when a window has already been built.
    if (m_built)
        destroyControls();

    for (int i = 0; i < 16; ++i) {
        // Each address is upper-cased, so "00a4" is stored as "00A4".
        parameterAddress[i] = addresses.mid(i * AddressDigits, AddressDigits).toUpper();
        m_ctx.log.PrintLine(QStringLiteral("parameter address: ") + parameterAddress[i]);
    }

    buildRows(descriptor);
    m_built = true;
    // The window is always 420 px wide; its height follows the row counts that buildRows has just
    // copied.
    setFixedSize(420, windowHeight());
    show();
    return true;
}

void TformFXParameters::buildRows(const ControlDescriptor &d)
{
    // The counts are copied before any row is made; windowHeight and the handlers read them later.
    numPots = d.numPots;
    numSwitches = d.numSwitches;
    numMultiSwitches = d.numMultiSwitches;
    numParameters = d.numParameters;
    numReadbacks = d.numReadbacks;
    for (int i = 0; i < 16; ++i)
        parameterLine[i] = d.parameterLine.value(i);
    for (int r = 0; r < 4; ++r)
        readbackName[r] = d.readbackName.value(r);

    const int P = numPots;
    const int S = numSwitches;
    const int N = numParameters;
    const int R = numReadbacks;
    // A control accepts input only while a stored effect is selected; otherwise it is shown but
    // disabled.
    const bool editable = m_ctx.state.storedEffectSelected;

    auto label = [this](const QString &text, int x, int top, int width, const QString &hint = QString()) {
        auto *l = new QLabel(text, this);
        l->setGeometry(x, top, width, RowHeight);
        if (!hint.isEmpty())
            l->setToolTip(hint);
        l->show();
        return l;
    };
    auto selector = [this, editable](const QStringList &items, int top, const QString &hint = QString()) {
        auto *c = new QComboBox(this);
        c->setGeometry(300, top, 70, RowHeight);
        c->addItems(items);
        // Starts with nothing chosen, so the box shows a position only once one is set.
        c->setCurrentIndex(-1);
        c->setEnabled(editable);
        if (!hint.isEmpty())
            c->setToolTip(hint);
        c->show();
        return c;
    };

    // Knob rows.
    for (int i = 0; i < P; ++i) {
        // The whole descriptor line serves as the tooltip, and the name column cuts it off at 150
        // px.
        lblParameter[i] = label(parameterLine[i], 10, rowTop(i), 150, parameterLine[i]);
        auto *knob = new QSlider(Qt::Horizontal, this);
        knob->setGeometry(160, rowTop(i), 100, RowHeight);
        // The knob's range 0 to 1023 is the value range sendPot sends.
        knob->setRange(0, 1023);
        knob->setEnabled(editable);
        // valueChanged rather than a user-only signal: a value set from code
        // (read-back, pedal event, preset load) goes the same way as a drag.
        connect(knob, &QSlider::valueChanged, this, [this, knob] { PotParameterChange(knob); });
        knob->show();
        trkPot[i] = knob;
    }

    // These tables are reset before every build, so nothing from the previous effect carries over
    // into rows of another kind.
    isButton.fill(false);
    buttonLatch.fill(0);
    switchOffText.fill(QString());
    switchOnText.fill(QString());
    multiSwitchPositions.fill(0);

    // Switch-section rows: push buttons and two-state switches.
    for (int i = P; i < P + S; ++i) {
        // The descriptor decides whether each row of the switch section is a push button or a
        // two-state switch, and only the one widget is made for that row.
        if (d.isButton.value(i)) {
            isButton[i] = true;
            const QString name = d.controlName.value(i);
            lblParameter[i] = label(name, 10, rowTop(i), 150);
            auto *button = new QPushButton(name, this);
            button->setGeometry(190, rowTop(i), 50, RowHeight);
            button->setEnabled(editable);
            connect(button, &QPushButton::clicked, this, [this, button] { ButtonParameterClick(button); });
            button->show();
            btnParameter[i] = button;
            // The state label starts empty for a push button; a switch starts with its off text.
            lblSwitchState[i] = label(QString(), 120, rowTop(i), 100);
        } else {
            switchOffText[i] = d.switchOffText.value(i);
            switchOnText[i] = d.switchOnText.value(i);
            for (const QString &line : d.rowLogLines(i))
                m_ctx.log.PrintLine(line);
            lblParameter[i] = label(d.controlName.value(i), 10, rowTop(i), 150);
            auto *sw = new ToggleSwitch(this);
            sw->setGeometry(190, rowTop(i), 40, RowHeight);
            sw->setEnabled(editable);
            connect(sw, &QAbstractButton::toggled, this, [this, sw] { SwitchParameterOnSwitch(sw); });
            sw->show();
            swParameter[i] = sw;
            lblSwitchState[i] = label(switchOffText[i], 120, rowTop(i), 100);
        }
    }

    // Selector rows.
    for (int i = P + S; i < N; ++i) {
        for (const QString &line : d.rowLogLines(i))
            m_ctx.log.PrintLine(line);
        // The position count later splits the 1024 range into equal steps in sendMultiSwitch.
        multiSwitchPositions[i] = d.multiSwitchPositions.value(i);
        auto *name = new QLabel(d.controlName.value(i), this);
        name->setWordWrap(true);
        // The name wraps at 100 px, and the label is made as tall as the wrapped text but never
        // lower than RowHeight.
        name->setGeometry(10, rowTop(i), 100, qMax(RowHeight, name->heightForWidth(100)));
        name->show();
        lblParameter[i] = name;
        auto *c = new QComboBox(this);
        c->setGeometry(160, rowTop(i), 100, RowHeight);
        c->addItems(d.multiSwitchPositionTexts.value(i));
        c->setCurrentIndex(-1);
        c->setEnabled(editable);
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { MultiSwitchOnChange(c); });
        c->show();
        cmbMultiSwitch[i] = c;
    }

    // Assignment selectors.
    for (int i = 0; i < N; ++i) {
        // Every parameter row, whatever its kind, gets an assignment selector in the column at x
        // 300.
        QComboBox *c = selector(AssignmentItems, rowTop(i));
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { boxAssignOnChange(c); });
        boxAssign[i] = c;
    }

    lineSeparator = new QFrame(this);
    lineSeparator->setFrameShape(QFrame::VLine);
    lineSeparator->setFrameShadow(QFrame::Plain);
    // With N = 5 the line is qRound(122.5) = 123 px tall and ends above the bypass row at
    // rowTop(5) = 135.
    lineSeparator->setGeometry(280, TopMargin, 1, qRound(N * 24.5));
    lineSeparator->show();

    // Bypass and preset rows.
    const QString bypassText = QStringLiteral("Bypass Toggle");
    lblBypass = label(bypassText, 10, rowTop(N), 150, bypassText);
    boxAssignBypass = selector(BypassPresetItems, rowTop(N), AssignHint);
    connect(
        boxAssignBypass, &QComboBox::currentIndexChanged, this, [this] { boxAssignBypassOnChange(boxAssignBypass); });
    // The second footer row is labelled for bank selection in bank mode and for preset change
    // otherwise.
    const QString presetText = m_ctx.state.bankMode ? QStringLiteral("Bank Select") : QStringLiteral("Preset Change");
    lblPreset = label(presetText, 10, rowTop(N + 1), 150, presetText);
    boxAssignPreset = selector(BypassPresetItems, rowTop(N + 1), AssignHint);
    connect(
        boxAssignPreset, &QComboBox::currentIndexChanged, this, [this] { boxAssignPresetOnChange(boxAssignPreset); });
    DisableBypassAndPresetAssignInBankMode();

    // Readback rows.
    for (int r = 0; r < R; ++r) {
        // Read-back r sits in row N + 2 + r, below the bypass and preset rows.
        lblReadback[r] = label(readbackName[r], 10, rowTop(N + 2 + r), 150, readbackName[r]);
        QComboBox *c = selector(LedItems, rowTop(N + 2 + r));
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { boxAssignRdbcksOnChange(c); });
        boxAssignRdbcks[r] = c;
    }

    // Reverse check boxes: they wait for a read-back to show which
    // parameters are assigned.
    for (int i = 0; i < N; ++i) {
        auto *box = new QCheckBox(this);
        box->setGeometry(380, rowTop(i), 20, RowHeight);
        box->setToolTip(ReverseHint);
        // The boxes are created disabled, and nothing in this build enables them.
        box->setEnabled(false);
        connect(box, &QCheckBox::toggled, this, [this, box] { ReverseCheckBoxOnClick(box); });
        box->show();
        chkReverse[i] = box;
    }
}
