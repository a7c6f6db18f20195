#pragma once

#include "editor/ParameterModel.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class PedalMessages;
class PedalSession;
class PedalSettings;
class StoredSound;

// One step of the editor's history: what one action changed on the
// parameter window (values, switches, selectors, assignments, reverse boxes,
// LEDs) and, when it sent the assignment message, the codes before and after.
struct EditStep
{
    QList<ParameterModel::Edit> edits;
    bool assignmentsSent = false;
    ParameterModel::AssignmentCodes assignmentsBefore;
    ParameterModel::AssignmentCodes assignmentsAfter;
    // Consecutive steps of one gesture (a knob drag, a preset) are one.
    int gesture = 0;
    QString label;
    // "Feedback 512 → 700"
    QString text;
};

// What the user changed on the parameter window, step by step, for undo and
// redo (the windows keep the steps on a QUndoStack): each change the user
// makes, or a preset or backup applies, is recorded; a knob drag is one step.
// What the pedal reports is no step: a settings read-back, a knob moved on
// the pedal, another effect in the window start a new baseline. Undoing sends
// the earlier values through the controls, exactly as the user's change sent
// the later ones; an assignment step sends the assignment message with the
// earlier codes.
class EditHistory : public QObject
{
    Q_OBJECT
public:
    EditHistory(PedalSession &session, ParameterModel &parameters, PedalSettings &settings, PedalMessages &messages,
        StoredSound &sound, QObject *parent = nullptr);

    // `later` continues `earlier`'s gesture: one step from the first value
    // before to the last one after.
    EditStep merged(const EditStep &earlier, const EditStep &later) const;
    // A step that changes nothing (a knob dragged back where it was).
    static bool changesNothing(const EditStep &step);
    // The step's text as the Edit menu shows it after "Undo " / "Redo ".
    QString describe(const EditStep &step) const;

    // Whether a step can be applied now (no read-back is being shown).
    bool canApply() const;
    // Sends the step's earlier values (forward false) or later ones.
    QCoro::Task<> apply(EditStep step, bool forward);
    bool isApplying() const { return m_applying; }

signals:
    void recorded(const EditStep &step);
    // The steps so far no longer apply: start again from what the window
    // shows now.
    void baselineReset();

private:
    void edited(const ParameterModel::EditBatch &batch);
    void set(const ParameterModel::Edit &edit, int value);
    QString describe(const ParameterModel::Edit &edit) const;
    QString itemText(const ParameterModel::Edit &edit, int value) const;

    PedalSession &m_session;
    ParameterModel &m_parameters;
    StoredSound &m_sound;
    bool m_applying = false;
};
