/*
 * Holds the parameter window's state for the open effect and turns its changes into pedal
 * messages. open() reads and checks the control descriptor and the effect image, then creates one
 * Parameter per control and one Readback per readback; close() deletes them. Each setter compares
 * the new value with the current one and records any change inside an EditScope, so nested changes
 * leave as one EditBatch through edited(). It then sends the matching message unless a request or
 * pedal event holds it back. Settings replies and the pedal's own controls arrive through the same
 * setters. assign() and sendAssignments() write the assignment message in a session exchange and
 * keep m_pedalAssignments as what the pedal holds.
 */
#include "ParameterModel.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/StatusLine.h"
#include "core/UserDialogs.h"
#include "editor/ControlDescriptor.h"
#include "protocol/HexText.h"
#include "protocol/PedalCommands.h"
#include "protocol/SettingsReply.h"
#include "session/PedalSession.h"

// A position in this list is sent as its own code (KI 0 to EXP 11); the "--" position maps to
// NotAssigned instead.
const QStringList ParameterModel::AssignmentItems
    = { QStringLiteral("KI"), QStringLiteral("KII"), QStringLiteral("KIII"), QStringLiteral("KIV"),
          QStringLiteral("KV"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3"), QStringLiteral("FS"),
          QStringLiteral("FL"), QStringLiteral("RMT"), QStringLiteral("EXP"), QStringLiteral("--") };
// As with the assignments, an LED position is its own code, and the "--" position maps to
// NotAssigned.
const QStringList ParameterModel::LedItems = { QStringLiteral("SX"), QStringLiteral("DX"), QStringLiteral("RED"),
    QStringLiteral("GREEN"), QStringLiteral("--") };
// These positions are stored as codes offset by SwitchCodeOffset: FS, position 0, becomes code 8,
// the same code as "FS" in the assignment list.
const QStringList ParameterModel::BypassPresetItems
    = { QStringLiteral("FS"), QStringLiteral("FL"), QStringLiteral("RMT"), QStringLiteral("--") };

namespace {

// The image starts with its destination byte and 2-byte length (6 digits),
// then sixteen 4-digit parameter addresses.
constexpr int AddressesStart = 6;
// The 16 addresses take 16 × 4 = 64 digits, from character 6 through character 69 of the image.
constexpr int AddressDigits = 4;
// On the wire a switch that is on travels as 1024.
constexpr quint32 OnValue = 1024;
// The bypass and preset lists start at "FS", the 9th entry of the
// assignment list, so their codes are the position + 8.
constexpr int SwitchCodeOffset = 8;

// Sources 0-4, 5-10 and 11 match the assignment codes KI-KV, B1-RMT and EXP.
constexpr int LastKnobSource = 4;
constexpr int FirstSwitchSource = 5;
constexpr int LastSwitchSource = 10;
constexpr int ExpressionSource = 11;

QString hex2(int code)
{
    // Only the low byte is formatted, as two upper-case digits: 8 gives "08", 255 gives "FF".
    return QStringLiteral("%1").arg(code & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

ParameterModel::ParameterModel(PedalSession &session, Catalogue &catalogue, DiagnosticLog &log, UserDialogs &dialogs,
    EditorActions &actions, StatusLine &status, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_catalogue(catalogue)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_actions(actions)
    , m_status(status)
{
}

ParameterModel::~ParameterModel()
{
    qDeleteAll(m_parameters);
    qDeleteAll(m_readbacks);
}

QString ParameterModel::parameterAddressText(int i) const
{
    // There are always 16 address slots; an index outside them gives an empty text.
    return i >= 0 && i < 16 ? m_parameterAddress.at(size_t(i)) : QString();
}

bool ParameterModel::isKnob(int i) const
{
    const Parameter *p = parameter(i);
    return p && p->kind() == Parameter::Kind::Knob;
}

// --- what changed

ParameterModel::EditScope::EditScope(ParameterModel &model)
    : m_model(model)
{
    // The scope holds a depth counter, so scopes may nest; only the outermost one emits the batch.
    m_model.openScope();
}

ParameterModel::EditScope::~EditScope()
{
    m_model.closeScope();
}

void ParameterModel::openScope()
{
    ++m_scopeDepth;
}

void ParameterModel::closeScope()
{
    // When setAssignment sets "--" and then calls setReverse, the inner scope closes first without
    // emitting, and both edits leave in one batch.
    if (--m_scopeDepth > 0)
        return;
    // A scope that changed nothing emits no batch.
    if (m_pending.edits.isEmpty() && !m_pending.assignmentsSent)
        return;
    // The pending batch is cleared before the signal, so changes made by a slot start a fresh
    // batch.
    EditBatch batch = std::exchange(m_pending, EditBatch());
    // Changes made outside any gesture carry gesture 0.
    batch.gesture = m_gesture;
    batch.label = m_gestureLabel;
    emit edited(batch);
}

void ParameterModel::record(Field field, int index, int before, int after)
{
    m_pending.edits.append(Edit { field, index, before, after });
}

template <typename T> bool ParameterModel::change(Parameter *p, T &field, const T &value, Field kind)
{
    const T before = field;
    // update() leaves the field alone and returns false when the value is equal, so setting the
    // same value twice records nothing. The cast stores a bool as 0 or 1.
    if (!p->update(field, value))
        return false;
    record(kind, p->index(), int(before), int(value));
    return true;
}

void ParameterModel::beginGesture(const QString &label)
{
    // A nested gesture keeps the outer gesture's number and label. Each outermost gesture gets a
    // fresh number, so two drags in a row stay two steps.
    if (m_gestureDepth++ > 0)
        return;
    m_gesture = ++m_lastGesture;
    m_gestureLabel = label;
}

void ParameterModel::endGesture()
{
    // An endGesture with no gesture open is ignored instead of driving the depth below zero.
    if (m_gestureDepth == 0 || --m_gestureDepth > 0)
        return;
    m_gesture = 0;
    m_gestureLabel.clear();
}

void ParameterModel::beginDrag(int i)
{
    // Only knobs can be dragged. Starting a drag on another knob first ends the open one, so at
    // most one drag gesture is open at a time.
    if (!isKnob(i) || m_draggedKnob == i)
        return;
    if (m_draggedKnob >= 0)
        endDrag(m_draggedKnob);
    m_draggedKnob = i;
    beginGesture(QString());
}

void ParameterModel::endDrag(int i)
{
    if (m_draggedKnob != i || i < 0)
        return;
    m_draggedKnob = -1;
    endGesture();
}

// --- the window's life

bool ParameterModel::open(const QString &effectName, const QString &caption)
{
    // Every show starts from an empty window.
    if (m_open)
        close();
    // close() has already run, so a failed build leaves the window closed and empty.
    if (!build(effectName))
        return false;
    m_caption = caption;
    m_open = true;
    emit opened();
    return true;
}

void ParameterModel::close()
{
    // closed() fires only when the window was open, but the rows are cleared and Request and
    // Assign disabled on every call.
    if (m_open) {
        m_open = false;
        emit closed();
    }
    setPreview(false);
    destroyRows();
    m_actions.disable(EditorActions::Request);
    m_actions.disable(EditorActions::Assign);
}

void ParameterModel::destroyRows()
{
    // An open drag is ended first, so its gesture depth is released before its knob goes away.
    if (m_draggedKnob >= 0)
        endDrag(m_draggedKnob);
    // The lists are emptied before the objects are deleted, so nothing reached during deletion
    // finds a row that is being deleted.
    const QList<Parameter *> parameters = std::exchange(m_parameters, {});
    const QList<Readback *> readbacks = std::exchange(m_readbacks, {});
    m_built = false;
    qDeleteAll(parameters);
    qDeleteAll(readbacks);
}

bool ParameterModel::build(const QString &effectName)
{
    const QString resourceName = format_resource_name(effectName);
    // Every refusal is both logged and shown to the user, and build() returns false.
    auto refuse = [&](const QString &reason) {
        const QString text = tr("The parameters of the effect \"%1\" cannot be shown: %2.").arg(effectName, reason);
        m_log.printLine(text);
        m_dialogs.information(text);
        return false;
    };

    // Everything is read and checked before a row or a table changes, so a
    // descriptor that does not fit leaves the editor as it was.
    if (!m_catalogue.read_file_from_stream(resourceName + QStringLiteral("_ctrls")))
        return false;
    // The resource lines are joined with LF, and parse() splits them again.
    const ControlDescriptor::ParseResult parsed
        = ControlDescriptor::parse(m_catalogue.resourceLines.join(QLatin1Char('\n')));
    if (!parsed.ok())
        return refuse(parsed.error);
    const ControlDescriptor &d = *parsed.descriptor;
    for (const QString &line : d.loadLogLines())
        m_log.printLine(line);

    m_log.printLine(QStringLiteral("resource name: ") + resourceName);
    if (!m_catalogue.read_file_from_stream(resourceName))
        return false;
    // Only the first line of the image resource is read; value() gives an empty text when there is
    // none.
    const QString image = m_catalogue.resourceLines.value(0);
    m_log.printLine(QStringLiteral("content: ") + image);
    // Each byte takes two hex digits, so a 140-character image logs 70.
    m_log.printLine(QStringLiteral("file content size: ") + QString::number(image.size() / 2));
    const QString addresses = image.mid(AddressesStart, 16 * AddressDigits);
    // The address table must be a full 64 characters that HexText::isComplete accepts; a shorter
    // image is refused before anything is torn down.
    if (addresses.size() < 16 * AddressDigits || !HexText::isComplete(addresses))
        return refuse(tr("its image holds no complete table of parameter addresses"));

    // The old rows are destroyed only now, after every check has passed.
    destroyRows();
    // All 16 addresses are stored, even for an effect with fewer controls.
    for (int i = 0; i < 16; ++i) {
        m_parameterAddress.at(size_t(i)) = addresses.mid(i * AddressDigits, AddressDigits).toUpper();
        m_log.printLine(QStringLiteral("parameter address: ") + m_parameterAddress.at(size_t(i)));
    }

    m_numPots = d.numPots;
    m_numSwitches = d.numSwitches;
    m_numMultiSwitches = d.numMultiSwitches;
    m_numParameters = d.numParameters;
    m_numReadbacks = d.numReadbacks;
    m_buttonLatch.fill(0);
    // The rows are editable only when a stored effect is selected; otherwise the window opens as a
    // preview.
    const bool editable = m_session.state().storedEffectSelected();

    for (int i = 0; i < m_numParameters; ++i) {
        Parameter::Definition def;
        def.line = d.parameterLine.value(i);
        def.name = d.controlName.value(i);
        // Each address is 4 hex digits; "01A0" gives 416.
        def.address = m_parameterAddress.at(size_t(i)).toUShort(nullptr, 16);
        switch (d.kind(i)) {
        case ControlDescriptor::Kind::Knob:
            def.kind = Parameter::Kind::Knob;
            break;
        case ControlDescriptor::Kind::Button:
            def.kind = Parameter::Kind::Button;
            break;
        case ControlDescriptor::Kind::Switch:
            def.kind = Parameter::Kind::Switch;
            def.offText = d.switchOffText.value(i);
            def.onText = d.switchOnText.value(i);
            break;
        case ControlDescriptor::Kind::Selector:
            def.kind = Parameter::Kind::Selector;
            def.positions = d.multiSwitchPositionTexts.value(i);
            break;
        }
        for (const QString &line : d.rowLogLines(i))
            m_log.printLine(line);
        // Rows are created in descriptor order, so a row's index is its control index in every
        // table.
        m_parameters.append(new Parameter(i, std::move(def), editable, this));
    }

    m_built = true;
    // Bypass and preset start with nothing chosen until a settings reply or bank mode sets them.
    m_bypassPosition = -1;
    m_presetPosition = -1;
    m_bypassEnabled = editable;
    m_presetEnabled = editable;
    m_labelsEnabled = true;
    setPreview(!editable);
    m_presetLabel = m_session.state().bankMode() ? tr("Bank Select") : tr("Preset Change");
    // In bank mode this pins bypass to FS and preset to FL and greys both out.
    applyBankModeRestriction();

    // Readbacks are numbered 0..numReadbacks-1 in descriptor order, just as the controls are.
    for (int r = 0; r < m_numReadbacks; ++r)
        m_readbacks.append(new Readback(r, d.readbackName.value(r), editable, this));
    return true;
}

// --- changes

void ParameterModel::setKnob(int i, int position)
{
    Parameter *p = parameter(i);
    if (!p || p->kind() != Parameter::Kind::Knob)
        return;
    EditScope scope(*this);
    // The position is clamped to 0..1023 (1500 becomes 1023, -5 becomes 0), and the change is
    // recorded even when it is not sent.
    if (!change(p, p->m_position, qBound(0, position, 1023), Field::Value))
        return;
    // During a request or a pedal event the knob shows and records the value but sends nothing, so
    // values read from the pedal are not echoed back.
    if (m_session.state().requestInProgress() || m_session.state().pedalEventInProgress())
        return;
    sendPot(i);
}

void ParameterModel::setSwitch(int i, bool on)
{
    Parameter *p = parameter(i);
    if (!p || p->kind() != Parameter::Kind::Switch)
        return;
    EditScope scope(*this);
    if (!change(p, p->m_position, on ? 1 : 0, Field::Value))
        return;
    // Unlike setKnob, only a request in progress holds the message back here.
    if (m_session.state().requestInProgress())
        return;
    sendSwitch(i);
    // The state label is refreshed only after a send; showValues refreshes it on its own.
    showSwitchState(i);
}

void ParameterModel::clickButton(int i)
{
    Parameter *p = parameter(i);
    // A click records no edit, so clicking a button never becomes an undo step.
    if (!p || p->kind() != Parameter::Kind::Button || m_session.state().requestInProgress())
        return;
    sendButton(i);
}

void ParameterModel::setButton(int i, bool on)
{
    Parameter *p = parameter(i);
    if (!p || p->kind() != Parameter::Kind::Button || m_session.state().requestInProgress())
        return;
    // The latch is set to the given state and sent even if it already held that state.
    m_buttonLatch.at(size_t(i)) = on ? 1 : 0;
    postButtonState(i);
}

void ParameterModel::setSelector(int i, int position)
{
    Parameter *p = parameter(i);
    // A position at or past the position count is refused; any negative position becomes -1,
    // meaning none.
    if (!p || p->kind() != Parameter::Kind::Selector || position >= p->positionCount())
        return;
    EditScope scope(*this);
    if (!change(p, p->m_position, qMax(position, -1), Field::Value))
        return;
    if (m_session.state().requestInProgress())
        return;
    sendMultiSwitch(i);
}

void ParameterModel::setAssignment(int i, int position)
{
    Parameter *p = parameter(i);
    // A negative position becomes -1, meaning nothing chosen; one at or past the list's end is
    // refused.
    if (!p || position >= AssignmentItems.size())
        return;
    EditScope scope(*this);
    if (!change(p, p->m_assignPosition, qMax(position, -1), Field::Assignment))
        return;
    assignmentChanged(i);
}

void ParameterModel::assignmentChanged(int i)
{
    Parameter *p = parameter(i);
    const int position = p->m_assignPosition;
    // Choosing "--" clears the table entry, greys the reverse box out and unchecks it. That
    // unchecking is recorded in the same batch as the assignment.
    if (position == AssignNonePosition) {
        m_parameterAssignment.at(size_t(i)) = NotAssigned;
        p->update(p->m_reverseEnabled, false);
        // Unchecking sends the reverse-off message through the box's own
        // rule (unless a read-back is being applied).
        if (p->m_reverseChecked)
            setReverse(i, false);
    } else {
        // With nothing chosen (-1) the table holds NotAssigned; otherwise it holds the position as
        // the code.
        m_parameterAssignment.at(size_t(i)) = position < 0 ? NotAssigned : position;
        p->update(p->m_reverseEnabled, true);
    }
}

void ParameterModel::setReverse(int i, bool checked)
{
    Parameter *p = parameter(i);
    if (!p)
        return;
    EditScope scope(*this);
    if (!change(p, p->m_reverseChecked, checked, Field::Reverse))
        return;
    // During a request the box changes and is recorded, but the reverse table and the pedal are
    // left as they were.
    if (m_session.state().requestInProgress())
        return;
    m_reverseParameter.at(size_t(i)) = checked ? 1 : 0;
    const PedalCommand message = PedalCommands::reverse(i, checked);
    post(message, message.text(), true);
    emit reverseSent(i, checked);
}

void ParameterModel::setLed(int r, int position)
{
    Readback *rb = readback(r);
    // Readback has no update(), so the comparison and the record are made here; an unchanged
    // position returns before a scope opens.
    if (!rb || position >= LedItems.size() || rb->m_ledPosition == qMax(position, -1))
        return;
    EditScope scope(*this);
    record(Field::Led, r, rb->m_ledPosition, qMax(position, -1));
    rb->m_ledPosition = qMax(position, -1);
    emit rb->changed();
    // Only the table and a log line change here; the pedal learns of the LED with the next
    // assignment message.
    m_readbackLed.at(size_t(r)) = rb->m_ledPosition < 0 ? NotAssigned : rb->m_ledPosition;
    m_log.printLine(hex2(m_readbackLed.at(size_t(r))));
}

void ParameterModel::setBypassPosition(int position)
{
    // Before rows are built there is no footer to change.
    if (!m_built)
        return;
    // Any negative position is treated as -1, meaning none.
    position = qMax(position, -1);
    if (position >= BypassPresetItems.size() || position == m_bypassPosition)
        return;
    EditScope scope(*this);
    record(Field::Bypass, 0, m_bypassPosition, position);
    m_bypassPosition = position;
    emit footerChanged();
    // The new position is turned into the code kept for the assignment message.
    bypassPresetChanged(false);
}

void ParameterModel::setPresetPosition(int position)
{
    if (!m_built)
        return;
    position = qMax(position, -1);
    if (position >= BypassPresetItems.size() || position == m_presetPosition)
        return;
    EditScope scope(*this);
    record(Field::Preset, 0, m_presetPosition, position);
    m_presetPosition = position;
    emit footerChanged();
    bypassPresetChanged(true);
}

void ParameterModel::bypassPresetChanged(bool preset)
{
    const int p = preset ? m_presetPosition : m_bypassPosition;
    // Nothing visible (a code outside the list) counts as no switch.
    const int code = (p == SwitchNonePosition || p < 0) ? NotAssigned : p + SwitchCodeOffset;
    if (preset) {
        m_presetAssignment = code;
        m_log.printLine(QStringLiteral("PresetAssignment: ") + hex2(code));
    } else {
        m_bypassAssignment = code;
        m_log.printLine(QStringLiteral("BypassAssignment: ") + hex2(code));
    }
}

void ParameterModel::setControlsEnabled(bool enabled)
{
    for (Parameter *p : std::as_const(m_parameters)) {
        // Every enable is set to the same value, reverse boxes included, whatever their
        // assignment, and each row emits changed() even when nothing differs.
        p->m_controlEnabled = p->m_labelEnabled = p->m_assignEnabled = p->m_reverseEnabled = enabled;
        emit p->changed();
    }
    for (Readback *r : std::as_const(m_readbacks)) {
        r->m_ledEnabled = r->m_labelEnabled = enabled;
        emit r->changed();
    }
    m_bypassEnabled = m_presetEnabled = m_labelsEnabled = enabled;
    emit footerChanged();
    // Once its controls work, the window edits what the pedal plays.
    if (enabled)
        setPreview(false);
}

void ParameterModel::setPreview(bool preview)
{
    // previewChanged fires only on a real change.
    if (m_preview == preview)
        return;
    m_preview = preview;
    emit previewChanged(preview);
}

void ParameterModel::enableReverseBoxes()
{
    for (Parameter *p : std::as_const(m_parameters)) {
        // A reverse box is usable unless its assignment is "--"; a selector with nothing chosen
        // (-1) leaves the box usable.
        p->update(p->m_reverseEnabled, p->m_assignPosition != AssignNonePosition);
        m_log.printLine(p->m_reverseEnabled ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

void ParameterModel::applyBankModeRestriction()
{
    // Bank mode gives bypass code 8 (FS) and preset code 9 (FL), and neither can then be changed.
    if (!m_session.state().bankMode())
        return;
    setBypassPosition(0);
    setPresetPosition(1);
    m_bypassEnabled = false;
    m_presetEnabled = false;
    emit footerChanged();
}

// --- sending

void ParameterModel::post(const PedalCommand &command, const QString &logLine, bool scroll)
{
    // The log line is written from the callback the session runs for the command, not at once;
    // scroll chooses printLine over appendLine.
    m_session.post(command, [this, logLine, scroll] {
        if (scroll)
            m_log.printLine(logLine);
        else
            m_log.appendLine(logLine);
    });
}

void ParameterModel::sendPot(int i)
{
    // A drag sends one message per step; the pause after each keeps them apart.
    const PedalCommand message
        = PedalCommands::parameter(parameter(i)->address(), quint32(parameter(i)->position()), 1);
    post(message, QStringLiteral("data sent pot %1: ").arg(i) + message.text(), true);
    emit parameterSent(i, quint32(parameter(i)->position()));
}

void ParameterModel::sendSwitch(int i)
{
    // An ON switch sends 1024 (OnValue), and an OFF switch sends 0.
    const PedalCommand message = PedalCommands::parameter(parameter(i)->address(), parameter(i)->isOn() ? OnValue : 0);
    post(message, QStringLiteral("data sent switch %1: ").arg(i) + message.text(), false);
    emit parameterSent(i, parameter(i)->isOn() ? OnValue : 0);
}

void ParameterModel::showSwitchState(int i)
{
    Parameter *p = parameter(i);
    p->update(p->m_stateText, p->isOn() ? p->definition().onText : p->definition().offText);
}

void ParameterModel::sendButton(int i)
{
    // A push button is a toggle on the pedal: each click sends the other
    // state than the last one it sent.
    int &latch = m_buttonLatch.at(size_t(i));
    // Each click flips the latch: 0 becomes 1, 1 becomes 0.
    latch = latch == 0 ? 1 : 0;
    postButtonState(i);
}

void ParameterModel::postButtonState(int i)
{
    const bool on = m_buttonLatch.at(size_t(i)) != 0;
    const PedalCommand message = PedalCommands::parameter(parameter(i)->address(), on ? OnValue : 0);
    post(message, QStringLiteral("data sent button %1: ").arg(i) + message.text(), false);
    emit parameterSent(i, on ? OnValue : 0);
}

void ParameterModel::sendMultiSwitch(int i)
{
    const Parameter *p = parameter(i);
    // Nothing selected is no position the pedal knows; there is nothing to send.
    if (p->position() < 0 || p->positionCount() <= 0)
        return;
    // The 0..1024 range is split evenly: 3 positions give a step of 341, so position 2 sends 682.
    // parse() limits a selector to 1024 positions, so the step is at least 1.
    const quint32 step = 1024 / quint32(p->positionCount());
    const PedalCommand message = PedalCommands::parameter(p->address(), quint32(p->position()) * step);
    post(message, QStringLiteral("data sent multiswitch %1: ").arg(i) + message.text(), true);
    emit parameterSent(i, quint32(p->position()) * step);
}

// --- the settings tables

void ParameterModel::applyValues(const QList<quint8> &block)
{
    const int n = m_numParameters;
    // The table is resized to the number of controls, whatever the block's length.
    m_parameterValues.resize(n);
    m_log.printLine(QString::number(block.size()));
    // value() reads a missing byte as 0: the block is never read past its end.
    for (int i = 0; i < n; ++i) {
        // Each control takes 4 big-endian bytes. Its value is the top 19 bits: bytes 00 80 00 00
        // give 0x00800000 >> 13 = 1024.
        const quint32 field = quint32(block.value(4 * i)) << 24 | quint32(block.value(4 * i + 1)) << 16
            | quint32(block.value(4 * i + 2)) << 8 | quint32(block.value(4 * i + 3));
        m_parameterValues[i] = int(field >> 13);
    }
    showValues();
}

void ParameterModel::setParameterValues(const QList<int> &values)
{
    // The values are stored without being shown; showValues() displays them.
    m_parameterValues = values;
}

int ParameterModel::selectorPosition(int i, int value) const
{
    // Callers pass only selectors that have positions. With 3 positions the step is 341: 700 gives
    // position 2, and 1023 gives 3, clamped to 2.
    const int k = parameter(i)->positionCount();
    const int step = 1024 / k;
    if (step <= 0)
        return -1;
    // Full scale (1023 or 1024) divides to one past the last position; a
    // value beyond the scale must not leave the selector blank either.
    return qMin(value / step, k - 1);
}

void ParameterModel::showValues()
{
    for (Parameter *p : std::as_const(m_parameters)) {
        const int i = p->index();
        // A control missing from the table reads as 0.
        const int value = m_parameterValues.value(i);
        switch (p->kind()) {
        case Parameter::Kind::Knob:
            setKnob(i, value);
            break;
        case Parameter::Kind::Switch:
            // Any positive value turns the switch on.
            setSwitch(i, value > 0);
            showSwitchState(i);
            break;
        case Parameter::Kind::Button:
            break;
        case Parameter::Kind::Selector:
            if (p->positionCount() > 0)
                setSelector(i, selectorPosition(i, value));
            break;
        }
    }
    // Request becomes usable once a set of values has been shown.
    m_actions.enable(EditorActions::Request);
}

void ParameterModel::applyAssignments(const QList<quint8> &block)
{
    const int n = m_numParameters;
    // A byte past the block's end reads as NotAssigned.
    auto byteAt = [&block](int offset) { return int(block.value(offset, NotAssigned)); };

    // The table is reset first, so parameters that get no byte stay NotAssigned.
    m_parameterAssignment.fill(NotAssigned);
    for (int i = 0; i < n; ++i) {
        const int b = byteAt(SettingsReply::assignmentsAt(n) + i);
        // A code past the assignment list makes setAssignment refuse it and leaves the selector as
        // it was, but the raw code is still stored below.
        setAssignment(i, b == NotAssigned ? AssignNonePosition : b);
        // The raw code is kept even when the list has no such item.
        m_parameterAssignment.at(size_t(i)) = b;
    }
    const int bypassCode = byteAt(SettingsReply::bypassAt(n));
    // Bypass code 9 gives position 1 (FL). A code below 8 gives a negative position, which shows
    // as none.
    setBypassPosition(bypassCode == NotAssigned ? SwitchNonePosition : bypassCode - SwitchCodeOffset);
    const int presetCode = byteAt(SettingsReply::presetAt(n));
    setPresetPosition(presetCode == NotAssigned ? SwitchNonePosition : presetCode - SwitchCodeOffset);

    m_readbackLed.fill(NotAssigned);
    for (int r = 0; r < m_numReadbacks; ++r) {
        const int b = byteAt(SettingsReply::ledsAt(n) + r);
        setLed(r, b == NotAssigned ? LedNonePosition : b);
        m_readbackLed.at(size_t(r)) = b;
    }

    // What the pedal holds now, as the assignment message would carry it.
    m_pedalAssignments = AssignmentCodes();
    for (int i = 0; i < n && i < 16; ++i)
        m_pedalAssignments.parameters.at(size_t(i)) = m_parameterAssignment.at(size_t(i));
    for (int r = 0; r < m_numReadbacks && r < 4; ++r)
        m_pedalAssignments.leds.at(size_t(r)) = m_readbackLed.at(size_t(r));
    m_pedalAssignments.bypass = bypassCode;
    m_pedalAssignments.preset = presetCode;
}

void ParameterModel::applyReverseFlags(const QList<quint8> &block)
{
    const int base = SettingsReply::reverseAt(m_numParameters);
    // A byte of 1 checks the box and NotAssigned unchecks it; any other byte leaves the box as it
    // was. Reading stops at the block's end.
    for (int i = 0; i < 16 && i < m_numParameters; ++i) {
        if (base + i >= block.size())
            break;
        const int b = block.at(base + i);
        if (b == 1) {
            setReverse(i, true);
            m_reverseParameter.at(size_t(i)) = 1;
        } else if (b == NotAssigned) {
            setReverse(i, false);
            m_reverseParameter.at(size_t(i)) = 0;
        }
    }
}

void ParameterModel::showParameterAssignments()
{
    for (int i = 0; i < m_numParameters; ++i) {
        const int code = m_parameterAssignment.at(size_t(i));
        // The selectors are moved back to what the table holds; a code with no list item is
        // refused by setAssignment.
        setAssignment(i, code == NotAssigned ? AssignNonePosition : code);
    }
}

void ParameterModel::showReverseFlags()
{
    for (int i = 0; i < m_numParameters; ++i)
        setReverse(i, m_reverseParameter.at(size_t(i)) == 1);
}

void ParameterModel::showReadbackLeds()
{
    for (int r = 0; r < m_numReadbacks; ++r) {
        const int code = m_readbackLed.at(size_t(r));
        setLed(r, code == NotAssigned ? LedNonePosition : code);
    }
}

// --- the pedal's own controls

void ParameterModel::applyControlChange(int source, int index, int value)
{
    // The pedal names a parameter by its control index; there are 16 at most.
    if (index < 0 || index >= 16)
        return;
    // The flag is cleared again at the end, so it covers only the setters called in between.
    RunState &state = m_session.state();
    // The controls changed here must not send their new value back.
    state.setPedalEventInProgress(true);

    // Indices below numPots + numSwitches are knobs or switch-section controls; the rest are
    // selectors.
    const bool knobOrSwitchIndex = index < m_numPots + m_numSwitches;
    Parameter *p = parameter(index);
    auto setSelectorFromValue = [&] {
        if (p && p->kind() == Parameter::Kind::Selector && p->positionCount() > 0)
            setSelector(index, selectorPosition(index, value));
    };

    if (source <= LastKnobSource) {
        if (knobOrSwitchIndex) {
            if (isKnob(index)) {
                setKnob(index, value);
                // Only bits 8-15 of the value are logged, as 8 digits: 700 (0x2BC) logs
                // "00000200".
                m_log.printLine(QStringLiteral("%1").arg((value & 0xFF00), 8, 16, QLatin1Char('0')).toUpper());
            }
        } else {
            setSelectorFromValue();
        }
    } else if (source >= FirstSwitchSource && source <= LastSwitchSource) {
        // Any non-zero low 16 bits count as on. A button is only shown held down; no message is
        // sent for it.
        const bool on = (value & 0xFFFF) != 0;
        if (p && p->kind() == Parameter::Kind::Switch)
            setSwitch(index, on);
        if (p && p->kind() == Parameter::Kind::Button)
            p->update(p->m_down, on);
    } else if (source == ExpressionSource) {
        // The expression pedal drives knobs and selectors just as a knob source does, but logs
        // nothing.
        if (knobOrSwitchIndex) {
            if (isKnob(index))
                setKnob(index, value);
        } else {
            setSelectorFromValue();
        }
    }
    state.setPedalEventInProgress(false);
}

// --- Assign

QCoro::Task<> ParameterModel::assign()
{
    if (!m_open)
        co_return;
    PedalCommands::Assignments codes;
    // Slots without a control go out as NotAssigned. Each row's shown assignment becomes its code
    // and is written back into the table.
    for (int i = 0; i < 16; ++i) {
        codes.parameters[i] = quint8(NotAssigned);
        if (const Parameter *p = parameter(i)) {
            // A selector that shows nothing yet (before the first read-back)
            // goes out as "--", like one set to it.
            const int position = p->assignPosition();
            m_parameterAssignment.at(size_t(i))
                = (position == AssignNonePosition || position < 0) ? NotAssigned : position;
            codes.parameters[i] = quint8(m_parameterAssignment.at(size_t(i)));
        }
    }
    for (int r = 0; r < 4; ++r) {
        codes.leds[r] = quint8(NotAssigned);
        if (const Readback *rb = readback(r)) {
            const int position = rb->ledPosition();
            m_readbackLed.at(size_t(r)) = (position == LedNonePosition || position < 0) ? NotAssigned : position;
            codes.leds[r] = quint8(m_readbackLed.at(size_t(r)));
        }
    }
    // Bypass and preset use the codes that bypassPresetChanged keeps.
    codes.bypass = quint8(m_bypassAssignment);
    codes.preset = quint8(m_presetAssignment);
    const PedalCommand message = PedalCommands::assignment(codes);
    m_log.printLine(message.text());
    // The user confirms before the line is taken; a cancel changes only the status text.
    if (m_dialogs.confirm(tr("Assign parameters?")) != UserDialogs::Answer::Yes) {
        m_status.setText(tr("Status: assign cancelled"));
        co_return;
    }
    // The line stays taken for a moment after the message, which also keeps
    // a double click from sending it twice.
    Exchange exchange = co_await m_session.begin();
    // With no exchange granted, nothing is sent and the status stays as it was.
    if (!exchange)
        co_return;
    // The wire bytes are copied into AssignmentCodes, the form the undo step and
    // m_pedalAssignments keep.
    AssignmentCodes sent;
    for (int i = 0; i < 16; ++i)
        sent.parameters.at(size_t(i)) = codes.parameters[i];
    for (int r = 0; r < 4; ++r)
        sent.leds.at(size_t(r)) = codes.leds[r];
    sent.bypass = codes.bypass;
    sent.preset = codes.preset;
    // Sent in any case; without a device the transport says why it failed.
    const bool linked = m_session.transport().isOpen();
    writeAssignments(exchange, message, sent);
    const WaitStatus paused = co_await exchange.pause(message.pauseAfterMs);
    // An aborted pause leaves the status text unchanged.
    if (isAbort(paused))
        co_return;
    m_status.setText(linked ? tr("Status: assignments sent") : tr("Status: assign failed: no link"));
}

void ParameterModel::writeAssignments(Exchange &exchange, const PedalCommand &message, const AssignmentCodes &codes)
{
    exchange.writeCommand(message);
    // The message is written first; then the pending batch is marked as an assignment step, with
    // the previous pedal codes as before and these codes as after.
    EditScope scope(*this);
    m_pending.assignmentsSent = true;
    m_pending.assignmentsBefore = m_pedalAssignments;
    m_pending.assignmentsAfter = codes;
    // The sent codes become the before codes of the next assignment step.
    m_pedalAssignments = codes;
    emit assignmentsSent(codes);
}

ParameterModel::AssignmentCodes ParameterModel::selectedAssignments() const
{
    AssignmentCodes codes;
    for (int i = 0; i < 16; ++i) {
        if (const Parameter *p = parameter(i)) {
            const int position = p->assignPosition();
            // Same mapping as assign(), but the tables are left untouched and nothing is sent;
            // slots without a row keep AssignmentCodes' defaults.
            codes.parameters.at(size_t(i)) = (position == AssignNonePosition || position < 0) ? NotAssigned : position;
        }
    }
    for (int r = 0; r < 4; ++r) {
        if (const Readback *rb = readback(r)) {
            const int position = rb->ledPosition();
            codes.leds.at(size_t(r)) = (position == LedNonePosition || position < 0) ? NotAssigned : position;
        }
    }
    codes.bypass = m_bypassAssignment;
    codes.preset = m_presetAssignment;
    return codes;
}

QCoro::Task<> ParameterModel::sendAssignments(Exchange &exchange, const AssignmentCodes &codes)
{
    // Nothing is sent without an exchange or built rows.
    if (!exchange || !m_built)
        co_return;
    PedalCommands::Assignments wire;
    // Each code is cut to one byte for the wire.
    for (int i = 0; i < 16; ++i)
        wire.parameters[i] = quint8(codes.parameters.at(size_t(i)));
    for (int r = 0; r < 4; ++r)
        wire.leds[r] = quint8(codes.leds.at(size_t(r)));
    wire.bypass = quint8(codes.bypass);
    wire.preset = quint8(codes.preset);
    const PedalCommand message = PedalCommands::assignment(wire);
    m_log.printLine(message.text());
    {
        // The selectors show what was sent, and the tables hold it.
        EditScope scope(*this);
        // Only the effect's own controls and readbacks move their selectors, but all 16 and 4
        // codes are sent.
        for (int i = 0; i < m_numParameters; ++i) {
            const int code = codes.parameters.at(size_t(i));
            setAssignment(i, code == NotAssigned ? AssignNonePosition : code);
            m_parameterAssignment.at(size_t(i)) = code;
        }
        for (int r = 0; r < m_numReadbacks; ++r) {
            const int code = codes.leds.at(size_t(r));
            setLed(r, code == NotAssigned ? LedNonePosition : code);
            m_readbackLed.at(size_t(r)) = code;
        }
        // In bank mode bypass and preset stay pinned, yet the given codes are still sent.
        if (!m_session.state().bankMode()) {
            setBypassPosition(codes.bypass == NotAssigned ? SwitchNonePosition : codes.bypass - SwitchCodeOffset);
            setPresetPosition(codes.preset == NotAssigned ? SwitchNonePosition : codes.preset - SwitchCodeOffset);
        }
        // writeAssignments opens a nested scope, so the selector changes and the sent codes leave
        // as one batch when this scope closes.
        writeAssignments(exchange, message, codes);
    }
    // The pause keeps the line taken after the message; its result is not checked here.
    co_await exchange.pause(message.pauseAfterMs);
}
