/*
 * Records the parameter window's changes as undo steps and plays steps back. edited() receives
 * each batch ParameterModel emits and emits recorded() with a described EditStep. It skips batches
 * that arise while a step or stored sound is being applied, during a request or pedal event, or
 * when the window is closed. merged() and changesNothing() let the stack holder join the steps of
 * one gesture and drop empty ones. Opening or closing the window, applied settings, pedal control
 * changes and a reverted sound all become baselineReset(). apply() sets values back through the
 * model's setters, then sends any assignment codes in a session exchange.
 */
#include "EditHistory.h"

#include "editor/StoredSound.h"
#include "messages/PedalMessages.h"
#include "session/PedalSession.h"
#include "settings/PedalSettings.h"

#include <algorithm>

namespace {

// The arrow separates the before text from the after text, as in "512 → 700".
const QString Arrow = QStringLiteral(" \u2192 ");

} // namespace

EditHistory::EditHistory(PedalSession &session, ParameterModel &parameters, PedalSettings &settings,
    PedalMessages &messages, StoredSound &sound, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_parameters(parameters)
    , m_sound(sound)
{
    // Each of these sources changes what the window shows without a user edit, so each one resets
    // the baseline instead of adding a step.
    connect(&m_parameters, &ParameterModel::edited, this, &EditHistory::edited);
    connect(&m_parameters, &ParameterModel::opened, this, &EditHistory::baselineReset);
    connect(&m_parameters, &ParameterModel::closed, this, &EditHistory::baselineReset);
    connect(&settings, &PedalSettings::settingsApplied, this, &EditHistory::baselineReset);
    connect(&messages, &PedalMessages::controlChanged, this, &EditHistory::baselineReset);
    connect(&m_sound, &StoredSound::reverted, this, &EditHistory::baselineReset);
}

void EditHistory::edited(const ParameterModel::EditBatch &batch)
{
    const RunState &s = m_session.state();
    // m_applying keeps the changes apply() makes from being recorded again. Values shown because
    // of a request or a pedal event are not the user's edits.
    if (m_applying || m_sound.isApplying() || s.requestInProgress() || s.pedalEventInProgress()
        || !m_parameters.isOpen())
        return;
    EditStep step;
    step.edits = batch.edits;
    step.assignmentsSent = batch.assignmentsSent;
    step.assignmentsBefore = batch.assignmentsBefore;
    step.assignmentsAfter = batch.assignmentsAfter;
    step.gesture = batch.gesture;
    step.label = batch.label;
    step.text = describe(step);
    emit recorded(step);
}

EditStep EditHistory::merged(const EditStep &earlier, const EditStep &later) const
{
    // Each of later's edits updates the matching field and index in earlier's list, keeping
    // earlier's before. Knob 3 moved 512→600 and then 600→700 becomes one 512→700 edit.
    EditStep step = earlier;
    for (const ParameterModel::Edit &edit : later.edits) {
        auto same = std::find_if(step.edits.begin(), step.edits.end(),
            [&edit](const ParameterModel::Edit &e) { return e.field == edit.field && e.index == edit.index; });
        if (same != step.edits.end())
            same->after = edit.after;
        else
            step.edits.append(edit);
    }
    // The before codes come from later only when earlier sent no assignment; otherwise earlier's
    // before codes are kept, while the after codes always come from later.
    if (later.assignmentsSent) {
        if (!step.assignmentsSent)
            step.assignmentsBefore = later.assignmentsBefore;
        step.assignmentsSent = true;
        step.assignmentsAfter = later.assignmentsAfter;
    }
    // A label on earlier wins over one on later.
    if (step.label.isEmpty())
        step.label = later.label;
    step.text = describe(step);
    return step;
}

bool EditHistory::changesNothing(const EditStep &step)
{
    // A step with no edits and no assignment message also changes nothing.
    for (const ParameterModel::Edit &edit : step.edits)
        if (edit.before != edit.after)
            return false;
    return !step.assignmentsSent || step.assignmentsBefore == step.assignmentsAfter;
}

QString EditHistory::itemText(const ParameterModel::Edit &edit, int value) const
{
    using Field = ParameterModel::Field;
    // An index outside the list, -1 included, is shown as "(none)".
    auto item = [value](const QStringList &items) {
        return value >= 0 && value < items.size() ? items.at(value) : QStringLiteral("(none)");
    };
    switch (edit.field) {
    case Field::Value: {
        const Parameter *p = m_parameters.parameter(edit.index);
        // Without a row for the index, only the raw number can be shown.
        if (!p)
            return QString::number(value);
        switch (p->kind()) {
        case Parameter::Kind::Knob:
        case Parameter::Kind::Button:
            return QString::number(value);
        case Parameter::Kind::Switch:
            // Any non-zero value shows the switch's ON text.
            return value != 0 ? p->definition().onText : p->definition().offText;
        case Parameter::Kind::Selector:
            return item(p->definition().positions);
        }
        return QString::number(value);
    }
    case Field::Assignment:
        return item(ParameterModel::AssignmentItems);
    case Field::Reverse:
        return value != 0 ? QStringLiteral("on") : QStringLiteral("off");
    case Field::Led:
        return item(ParameterModel::LedItems);
    case Field::Bypass:
    case Field::Preset:
        return item(ParameterModel::BypassPresetItems);
    }
    return QString::number(value);
}

QString EditHistory::describe(const ParameterModel::Edit &edit) const
{
    using Field = ParameterModel::Field;
    const Parameter *p = m_parameters.parameter(edit.index);
    // The fallback name is 1-based: index 2 reads "Parameter 3".
    const QString name = p ? p->name() : QStringLiteral("Parameter %1").arg(edit.index + 1);
    const QString change = itemText(edit, edit.before) + Arrow + itemText(edit, edit.after);
    switch (edit.field) {
    case Field::Value:
        // A knob edit reads "Feedback 512 → 700"; an assignment edit reads "Feedback assigned KI →
        // EXP".
        return name + QLatin1Char(' ') + change;
    case Field::Assignment:
        return name + QStringLiteral(" assigned ") + change;
    case Field::Reverse:
        return name + QStringLiteral(" reverse ") + change;
    case Field::Led: {
        // LED edits carry a readback index, so the name comes from the readbacks, not the
        // parameters.
        const Readback *rb = m_parameters.readback(edit.index);
        return (rb ? rb->name() : QStringLiteral("Readback %1").arg(edit.index + 1)) + QStringLiteral(" LED ") + change;
    }
    case Field::Bypass:
        return QStringLiteral("Bypass Toggle ") + change;
    case Field::Preset:
        // The preset label is "Bank Select" or "Preset Change", chosen from the bank mode when the
        // rows were built.
        return m_parameters.presetLabel() + QLatin1Char(' ') + change;
    }
    return change;
}

QString EditHistory::describe(const EditStep &step) const
{
    // Order of preference: the gesture's label, then "Assign" for any step that sent assignments,
    // then the first edit's text.
    if (!step.label.isEmpty())
        return step.label;
    if (step.assignmentsSent)
        return QStringLiteral("Assign");
    // The first change is the user's; the others followed from it (a reverse
    // box cleared with its assignment).
    return step.edits.isEmpty() ? QString() : describe(step.edits.constFirst());
}

bool EditHistory::canApply() const
{
    return m_parameters.isOpen() && !m_session.state().requestInProgress() && !m_session.isShutDown();
}

void EditHistory::set(const ParameterModel::Edit &edit, int value)
{
    using Field = ParameterModel::Field;
    // Values go back through the same setters the user's controls use, so each one sends its
    // message to the pedal. Button values are never set.
    switch (edit.field) {
    case Field::Value: {
        const Parameter *p = m_parameters.parameter(edit.index);
        if (!p)
            return;
        switch (p->kind()) {
        case Parameter::Kind::Knob:
            m_parameters.setKnob(edit.index, value);
            break;
        case Parameter::Kind::Switch:
            m_parameters.setSwitch(edit.index, value != 0);
            break;
        case Parameter::Kind::Selector:
            m_parameters.setSelector(edit.index, value);
            break;
        case Parameter::Kind::Button:
            break;
        }
        break;
    }
    case Field::Assignment:
        m_parameters.setAssignment(edit.index, value);
        break;
    case Field::Reverse:
        m_parameters.setReverse(edit.index, value != 0);
        break;
    case Field::Led:
        m_parameters.setLed(edit.index, value);
        break;
    case Field::Bypass:
        m_parameters.setBypassPosition(value);
        break;
    case Field::Preset:
        m_parameters.setPresetPosition(value);
        break;
    }
}

// The step is taken by value, so it stays valid across the co_await below.
QCoro::Task<> EditHistory::apply(EditStep step, bool forward)
{
    if (!canApply())
        co_return;
    // The edited sound plays again before its history moves.
    m_sound.leaveCompare();
    // While the flag is set, edited() ignores the batches that set() produces.
    m_applying = true;
    if (forward) {
        for (const ParameterModel::Edit &edit : std::as_const(step.edits))
            set(edit, edit.after);
    } else {
        // Undoing walks the edits from last to first, so later values are set back before the
        // earlier ones they followed from.
        for (auto it = step.edits.crbegin(); it != step.edits.crend(); ++it)
            set(*it, it->before);
    }
    // The flag is cleared before waiting for the session, so changes the user makes during the
    // wait are recorded as usual.
    m_applying = false;
    if (!step.assignmentsSent)
        co_return;
    Exchange exchange = co_await m_session.begin();
    // An empty exchange, or a window closed during the wait, ends the step without sending the
    // codes.
    if (!exchange || !m_parameters.isOpen())
        co_return;
    m_applying = true;
    // sendAssignments also moves the selectors to the sent codes; the flag keeps that from
    // becoming a new step.
    co_await m_parameters.sendAssignments(exchange, forward ? step.assignmentsAfter : step.assignmentsBefore);
    m_applying = false;
}
