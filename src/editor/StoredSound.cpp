/*
 * Tracks two snapshots of the pedal's effect: the sound it keeps in its store and the sound it
 * plays now. It compares them as the controls would show them. Read-backs, stores, erases,
 * uploads, sent values and knobs moved on the pedal all come in as signals and rewrite those
 * snapshots. Compare and Revert drive the parameter model's controls through play(). While
 * m_applying is set, edited() ignores the resulting edits. Most state changes end in update(),
 * which sets the status line when the unstored state flips and emits changed().
 */
#include "StoredSound.h"

#include "browsing/UploadController.h"
#include "core/DiagnosticLog.h"
#include "core/StatusLine.h"
#include "messages/PedalMessages.h"
#include "session/PedalSession.h"
#include "settings/PedalSettings.h"

// update() compares the status line with this exact text, so it clears only this message and
// leaves other status text alone.
const QString StoredSound::UnstoredStatus = QStringLiteral("Status: changes not stored on the pedal");

namespace {

// A switch that is on sends this value, and a switch moved on the pedal is recorded with it.
constexpr quint32 OnValue = 1024;
// Pedal control sources 5 through 10 inclusive are read as switches in pedalControlMoved(); all
// other sources are read as knob values.
constexpr int FirstSwitchSource = 5;
constexpr int LastSwitchSource = 10;

// "--" on the LED selector is sent as no LED.
int ledCode(int code)
{
    // Both sides of every LED comparison go through this, so any code at or past the "--" position
    // compares equal to NotAssigned.
    return code >= ParameterModel::LedNonePosition ? ParameterModel::NotAssigned : code;
}

} // namespace

StoredSound::StoredSound(PedalSession &session, ParameterModel &parameters, PedalSettings &settings,
    PedalMessages &messages, UploadController &upload, StatusLine &status, DiagnosticLog &log, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_parameters(parameters)
    , m_status(status)
    , m_log(log)
{
    // Each time settings are applied, the model's tables are read back as what the pedal plays.
    connect(&settings, &PedalSettings::settingsApplied, this, &StoredSound::readBack);
    connect(&settings, &PedalSettings::settingsStored, this, [this] {
        // The pedal keeps what it plays (the stored sound itself while
        // comparing, so the edits stay unstored then).
        if (!m_current)
            return;
        m_stored = *m_current;
        update();
    });
    // Forgetting clears m_effect, so the next read-back always takes its sound as the stored one
    // again.
    connect(&settings, &PedalSettings::settingsErased, this, &StoredSound::forget);
    connect(&upload, &UploadController::sent, this, &StoredSound::forget);
    connect(&messages, &PedalMessages::controlChanged, this, &StoredSound::pedalControlMoved);
    connect(&m_parameters, &ParameterModel::parameterSent, this, &StoredSound::sent);
    connect(&m_parameters, &ParameterModel::reverseSent, this, &StoredSound::reverseSent);
    connect(&m_parameters, &ParameterModel::assignmentsSent, this, &StoredSound::assignmentsSent);
    connect(&m_parameters, &ParameterModel::edited, this, &StoredSound::edited);
    // Opening or closing the window drops the comparison without playing the edited sound back;
    // the stored and current sounds are kept.
    auto reopened = [this] {
        m_valuesShown = false;
        m_comparing = false;
        m_edited.reset();
        update();
    };
    connect(&m_parameters, &ParameterModel::opened, this, reopened);
    connect(&m_parameters, &ParameterModel::closed, this, reopened);
}

// Example for a selector with 4 positions: the step is 256, so value 600 gives position 2, and
// 1024 gives 4, which is clamped to 3. With 0 positions, or more than 1024, the step is 0 and the
// result is -1; play() skips selectors at -1.
int StoredSound::positionFor(Parameter::Kind kind, int positions, quint32 value)
{
    switch (kind) {
    case Parameter::Kind::Knob:
        // A knob value of 1024 shows as 1023, the same as 1023.
        return int(qMin<quint32>(value, 1023));
    case Parameter::Kind::Switch:
        return value > 0 ? 1 : 0;
    case Parameter::Kind::Button:
        return 0;
    case Parameter::Kind::Selector: {
        const int step = positions > 0 ? 1024 / positions : 0;
        return step > 0 ? qMin(int(value) / step, positions - 1) : -1;
    }
    }
    return 0;
}

// This is the inverse of positionFor(): selector position 2 of 4 gives 2 × 256 = 512, a switch
// that is on gives 1024, and knob positions are clamped to 0..1023.
quint32 StoredSound::valueFor(Parameter::Kind kind, int positions, int position)
{
    switch (kind) {
    case Parameter::Kind::Knob:
        return quint32(qBound(0, position, 1023));
    case Parameter::Kind::Switch:
        return position != 0 ? OnValue : 0;
    case Parameter::Kind::Button:
        return 0;
    case Parameter::Kind::Selector:
        return positions > 0 && position >= 0 ? quint32(position) * (1024 / quint32(positions)) : 0;
    }
    return 0;
}

// Uses the kinds and position counts recorded at the last effect change; an index past them is
// treated as a knob with 0 positions.
int StoredSound::position(int i, quint32 value) const
{
    return positionFor(m_kinds.value(i, Parameter::Kind::Knob), m_positionCounts.value(i), value);
}

bool StoredSound::showsPedalEffect() const
{
    // The window is open, the sounds belong to some effect, and that effect is the one the session
    // has selected.
    return m_parameters.isOpen() && !m_effect.isEmpty() && m_session.state().selectedEffectName() == m_effect;
}

bool StoredSound::windowShowsPedal() const
{
    return showsPedalEffect() && m_valuesShown;
}

// Snapshots the model's tables: negative values become 0, any nonzero reverse flag becomes true,
// and LED codes are normalised through ledCode().
Sound StoredSound::soundFromTables() const
{
    Sound sound;
    const QList<int> values = m_parameters.parameterValues();
    for (int i = 0; i < m_parameters.numParameters(); ++i) {
        sound.values << quint32(qMax(0, values.value(i)));
        sound.assignments << m_parameters.parameterAssignment(i);
        sound.reverse << (m_parameters.reverseParameter(i) != 0);
    }
    for (int r = 0; r < m_parameters.numReadbacks(); ++r)
        sound.leds << ledCode(m_parameters.readbackLed(r));
    return sound;
}

// Values are compared by position, so for example knob values 1023 and 1024, or selector values
// 600 and 700 with 4 positions, count as equal. Reverse and assignment entries are read with
// value(), so a missing entry compares as false or 0.
bool StoredSound::sameSound(const Sound &a, const Sound &b) const
{
    if (a.values.size() != b.values.size() || a.leds.size() != b.leds.size())
        return false;
    for (int i = 0; i < a.values.size(); ++i) {
        if (position(i, a.values.at(i)) != position(i, b.values.at(i)))
            return false;
        if (a.reverse.value(i) != b.reverse.value(i) || a.assignments.value(i) != b.assignments.value(i))
            return false;
    }
    for (int r = 0; r < a.leds.size(); ++r)
        if (ledCode(a.leds.at(r)) != ledCode(b.leds.at(r)))
            return false;
    return true;
}

bool StoredSound::hasUnstoredChanges() const
{
    if (!m_stored || !m_current)
        return false;
    // While comparing, m_current is the stored sound that is playing, so the edited snapshot is
    // what gets measured against the store.
    const Sound &edited = m_comparing && m_edited ? *m_edited : *m_current;
    return !sameSound(*m_stored, edited);
}

bool StoredSound::canCompare() const
{
    // Starting a comparison needs something unstored; ending one is always offered while the other
    // conditions hold.
    return windowShowsPedal() && m_stored.has_value() && !m_session.state().requestInProgress()
        && (m_comparing || hasUnstoredChanges());
}

void StoredSound::readBack()
{
    const RunState &s = m_session.state();
    if (!m_parameters.isOpen())
        return;
    const QString effect = s.selectedEffectName();
    const Sound sound = soundFromTables();
    // Another effect than the one the sounds belong to: its first read-back
    // is what the pedal keeps of it.
    if (effect != m_effect || !m_stored || m_stored->values.size() != sound.values.size()) {
        m_effect = effect;
        m_kinds.clear();
        m_positionCounts.clear();
        for (int i = 0; i < m_parameters.numParameters(); ++i) {
            m_kinds << m_parameters.parameter(i)->kind();
            m_positionCounts << m_parameters.parameter(i)->positionCount();
        }
        m_stored = sound;
    }
    // A read-back replaces the playing sound and ends any comparison without playing the edited
    // sound back.
    m_current = sound;
    m_valuesShown = true;
    m_comparing = false;
    m_edited.reset();
    update();
}

void StoredSound::forget()
{
    m_effect.clear();
    m_kinds.clear();
    m_positionCounts.clear();
    m_stored.reset();
    m_current.reset();
    m_edited.reset();
    m_comparing = false;
    update();
}

void StoredSound::sent(int index, quint32 value)
{
    // Only changes to the pedal's own effect are tracked; an index out of range is ignored.
    if (!m_current || !showsPedalEffect() || index < 0 || index >= m_current->values.size())
        return;
    m_current->values[index] = value;
    update();
}

void StoredSound::reverseSent(int index, bool on)
{
    if (!m_current || !showsPedalEffect() || index < 0 || index >= m_current->reverse.size())
        return;
    m_current->reverse[index] = on;
    update();
}

void StoredSound::assignmentsSent(const ParameterModel::AssignmentCodes &codes)
{
    if (!m_current || !showsPedalEffect())
        return;
    // At most 16 parameter codes and 4 LED codes are copied, and never more than the current sound
    // holds.
    for (int i = 0; i < m_current->assignments.size() && i < 16; ++i)
        m_current->assignments[i] = codes.parameters.at(size_t(i));
    for (int r = 0; r < m_current->leds.size() && r < 4; ++r)
        m_current->leds[r] = ledCode(codes.leds.at(size_t(r)));
    if (m_comparing && m_edited) {
        // Assigning while comparing: the assignments belong to both.
        m_edited->assignments = m_current->assignments;
        m_edited->leds = m_current->leds;
    }
    update();
}

void StoredSound::pedalControlMoved(int source, int index, int value)
{
    if (!m_current || index < 0 || index >= m_current->values.size())
        return;
    const bool isSwitch = source >= FirstSwitchSource && source <= LastSwitchSource;
    // For a switch, only the low 16 bits matter: 0x10000 counts as off, and any nonzero low bits
    // count as 1024. Knob values are clamped to 0..1024.
    m_current->values[index] = isSwitch ? ((value & 0xFFFF) != 0 ? OnValue : 0) : quint32(qBound(0, value, 1024));
    // A knob moved on the pedal is the edited sound now.
    m_comparing = false;
    m_edited.reset();
    update();
}

void StoredSound::edited(const ParameterModel::EditBatch &)
{
    // The user changed something while the stored sound played: the
    // comparison ends, and the edits go on from what plays now.
    const RunState &s = m_session.state();
    // Edits sent by play() itself, and edits during a request or pedal event, leave the comparison
    // running.
    if (!m_comparing || m_applying || s.requestInProgress() || s.pedalEventInProgress())
        return;
    m_comparing = false;
    m_edited.reset();
    update();
}

// Each control is set only when its position differs from the target's. Buttons are skipped, and
// so are selectors whose wanted position is -1. Reverse flags are set after all values.
void StoredSound::play(const Sound &target)
{
    // Sent through the controls, as the user would move them, so that the
    // window shows what plays.
    m_applying = true;
    for (int i = 0; i < target.values.size() && i < m_parameters.numParameters(); ++i) {
        const Parameter *p = m_parameters.parameter(i);
        const int wanted = positionFor(p->kind(), p->positionCount(), target.values.at(i));
        switch (p->kind()) {
        case Parameter::Kind::Knob:
            if (p->position() != wanted)
                m_parameters.setKnob(i, wanted);
            break;
        case Parameter::Kind::Switch:
            if (p->position() != wanted)
                m_parameters.setSwitch(i, wanted != 0);
            break;
        case Parameter::Kind::Selector:
            if (p->position() != wanted && wanted >= 0)
                m_parameters.setSelector(i, wanted);
            break;
        case Parameter::Kind::Button:
            break;
        }
    }
    for (int i = 0; i < target.reverse.size() && i < m_parameters.numParameters(); ++i) {
        const Parameter *p = m_parameters.parameter(i);
        if (p->isReverseChecked() != target.reverse.at(i))
            m_parameters.setReverse(i, target.reverse.at(i));
    }
    m_applying = false;
}

void StoredSound::toggleCompare()
{
    if (!canCompare() || !m_current)
        return;
    if (!m_comparing) {
        // The edited sound is saved before the stored one is played, so leaving the comparison can
        // restore it.
        m_edited = *m_current;
        m_log.printLine(QStringLiteral("compare: the stored sound plays"));
        play(*m_stored);
        m_comparing = true;
    } else {
        m_log.printLine(QStringLiteral("compare: the edited sound plays"));
        // Copied out first, because m_edited is reset before play() runs.
        const Sound edited = *m_edited;
        m_comparing = false;
        m_edited.reset();
        play(edited);
    }
    update();
}

void StoredSound::leaveCompare()
{
    if (m_comparing)
        toggleCompare();
}

// Plays the stored values and reverse flags, then builds assignment codes from the pedal's present
// ones overwritten by the stored ones. It sends them in one exchange only if any code differs. If
// the exchange cannot begin, the coroutine returns without update(), the status text or
// reverted().
QCoro::Task<> StoredSound::revertToStored()
{
    if (!windowShowsPedal() || !m_stored || m_session.state().requestInProgress())
        co_return;
    const Sound stored = *m_stored;
    m_log.printLine(QStringLiteral("revert to the stored sound"));
    m_comparing = false;
    m_edited.reset();
    play(stored);

    // The assignments and LEDs go with one assignment message, when they differ.
    ParameterModel::AssignmentCodes codes = m_parameters.pedalAssignments();
    bool differ = false;
    for (int i = 0; i < stored.assignments.size() && i < 16; ++i) {
        differ = differ || codes.parameters.at(size_t(i)) != stored.assignments.at(i);
        codes.parameters.at(size_t(i)) = stored.assignments.at(i);
    }
    for (int r = 0; r < stored.leds.size() && r < 4; ++r) {
        // LED codes are compared through ledCode(), so any "--" form counts as the same.
        differ = differ || ledCode(codes.leds.at(size_t(r))) != ledCode(stored.leds.at(r));
        codes.leds.at(size_t(r)) = stored.leds.at(r);
    }
    if (differ) {
        Exchange exchange = co_await m_session.begin();
        if (!exchange)
            co_return;
        // Marks the assignment send as this class's own, not a user edit.
        m_applying = true;
        co_await m_parameters.sendAssignments(exchange, codes);
        m_applying = false;
    }
    update();
    m_status.setText(tr("Status: reverted to stored"));
    emit reverted();
}

void StoredSound::update()
{
    const bool unstored = hasUnstoredChanges();
    // The status line is touched only when the unstored state flips; changed() is emitted on every
    // call.
    if (unstored != m_lastUnstored) {
        m_lastUnstored = unstored;
        if (unstored)
            m_status.setText(UnstoredStatus);
        else if (m_status.text() == UnstoredStatus)
            m_status.setText(QStringLiteral("Status: "));
    }
    emit changed();
}
