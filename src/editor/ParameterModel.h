#pragma once

#include "editor/Parameter.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <array>

#include <qcoro/qcorotask.h>

class Catalogue;
class DiagnosticLog;
class EditorActions;
class Exchange;
class PedalSession;
class StatusLine;
class UserDialogs;
struct ControlDescriptor;
struct PedalCommand;

// The editor of one effect, without widgets: a row per parameter built from
// the effect's control descriptor, then the bypass and preset rows and a row
// per readback, and the settings tables the read-back, the preset files and
// the pedal's own messages work on.
//
// Every change goes through the setters below, whoever makes it (the user in
// the window, a read-back, a preset, the pedal), and each runs the rule of its
// control: a knob, switch or selector sends its new value at once unless a
// read-back is being applied (and a knob also while the pedal's own message
// is being applied); a reverse box sends its message; the assignment, LED,
// bypass and preset selectors only record their choice, which Assign sends.
class ParameterModel : public QObject
{
    Q_OBJECT
public:
    static const QStringList AssignmentItems; // "KI" .. "EXP", "--"
    static const QStringList LedItems; // "SX", "DX", "RED", "GREEN", "--"
    static const QStringList BypassPresetItems; // "FS", "FL", "RMT", "--"
    static constexpr int NotAssigned = 255;
    static constexpr int AssignNonePosition = 12;
    static constexpr int LedNonePosition = 4;
    static constexpr int SwitchNonePosition = 3;

    // One change of what a row shows, as the editor's history keeps it.
    // Positions as the controls show them: a knob's value, a switch 1 or 0,
    // a selector's position, an assignment, LED, bypass or preset selector's
    // item (-1 nothing chosen), a reverse box 1 or 0.
    enum class Field { Value, Assignment, Reverse, Led, Bypass, Preset };
    struct Edit
    {
        Field field = Field::Value;
        int index = 0;
        int before = 0;
        int after = 0;
    };

    // The codes the assignment message carries: 255 for none.
    struct AssignmentCodes
    {
        std::array<int, 16> parameters;
        std::array<int, 4> leds;
        int bypass = NotAssigned;
        int preset = NotAssigned;
        AssignmentCodes()
        {
            parameters.fill(NotAssigned);
            leds.fill(NotAssigned);
        }
        bool operator==(const AssignmentCodes &) const = default;
    };

    // What one action changed: the rows' changes and, when the assignment
    // message went out, the codes before and after it. Consecutive batches of
    // one gesture (a knob drag, a preset being applied) are one change for
    // the user; `label` names the gesture when it has a name of its own.
    struct EditBatch
    {
        QList<Edit> edits;
        bool assignmentsSent = false;
        AssignmentCodes assignmentsBefore;
        AssignmentCodes assignmentsAfter;
        int gesture = 0;
        QString label;
    };

    // The changes made while a scope is open are reported together, once the
    // outermost one ends: an assignment set to "--", which also clears its
    // reverse box, is one change.
    class EditScope
    {
    public:
        explicit EditScope(ParameterModel &model);
        ~EditScope();
        EditScope(const EditScope &) = delete;
        EditScope &operator=(const EditScope &) = delete;

    private:
        ParameterModel &m_model;
    };

    ParameterModel(PedalSession &session, Catalogue &catalogue, DiagnosticLog &log, UserDialogs &dialogs,
        EditorActions &actions, StatusLine &status, QObject *parent = nullptr);
    ~ParameterModel() override;

    // --- the window's life
    // Builds the rows of `effectName` and opens the window with `caption`,
    // closing it first when it is open. False, with the user told which
    // effect and why, when the effect's descriptor or image does not fit;
    // nothing is built then and no table changes.
    bool open(const QString &effectName, const QString &caption);
    // Removes every row; Request and Assign on the main window go disabled.
    void close();
    bool isOpen() const { return m_open; }
    QString caption() const { return m_caption; }
    // (N + R + 4) x 25 + 10
    int windowHeight() const { return (m_numParameters + m_numReadbacks + 4) * 25 + 10; }

    // --- what the rows hold (the counts and texts stay after closing)
    int numPots() const { return m_numPots; }
    int numSwitches() const { return m_numSwitches; }
    int numMultiSwitches() const { return m_numMultiSwitches; }
    int numParameters() const { return m_numParameters; }
    int numReadbacks() const { return m_numReadbacks; }
    Parameter *parameter(int i) const { return m_parameters.value(i); }
    Readback *readback(int r) const { return m_readbacks.value(r); }
    QString parameterAddressText(int i) const;
    QString presetLabel() const { return m_presetLabel; }
    int bypassPosition() const { return m_bypassPosition; }
    int presetPosition() const { return m_presetPosition; }
    bool isBypassEnabled() const { return m_bypassEnabled; }
    bool isPresetEnabled() const { return m_presetEnabled; }
    // The labels, the separator and the footer rows' labels.
    bool areLabelsEnabled() const { return m_labelsEnabled; }
    // The window only previews an effect the pedal does not hold: its
    // controls stay disabled until the effect is uploaded and read back.
    bool isPreview() const { return m_preview; }

    // --- changes, from the user or from code
    void setKnob(int i, int position);
    void setSwitch(int i, bool on);
    // Only the user clicks a push button.
    void clickButton(int i);
    // A push button put in a given state (a script's on or off) rather than
    // toggled; a later click toggles from there.
    void setButton(int i, bool on);
    void setSelector(int i, int position);
    void setAssignment(int i, int position);
    void setReverse(int i, bool checked);
    void setLed(int r, int position);
    void setBypassPosition(int position);
    void setPresetPosition(int position);

    // A knob held with the mouse: its moves until it is let go are one change.
    void beginDrag(int i);
    void endDrag(int i);
    // The knob held now, or -1.
    int draggedKnob() const { return m_draggedKnob; }
    // Everything changed until the gesture ends is one change named `label`
    // (an inner gesture joins the outer one).
    void beginGesture(const QString &label);
    void endGesture();

    // Every control of the window enabled or disabled at once.
    void setControlsEnabled(bool enabled);
    // Each reverse box usable exactly when its parameter is assigned.
    void enableReverseBoxes();
    // In FX bank mode the footswitch is the pedal's own: bypass on FS, bank
    // select on FL, neither selector usable.
    void applyBankModeRestriction();

    // --- the settings tables
    QList<int> parameterValues() const { return m_parameterValues; }
    int parameterAssignment(int i) const { return m_parameterAssignment.at(size_t(i)); }
    int reverseParameter(int i) const { return m_reverseParameter.at(size_t(i)); }
    int readbackLed(int r) const { return m_readbackLed.at(size_t(r)); }
    int bypassAssignment() const { return m_bypassAssignment; }
    int presetAssignment() const { return m_presetAssignment; }

    // A settings block read back from the pedal: the values (then shown),
    // the assignments, bypass, preset and LED selectors, and the reverse
    // boxes. Nothing is sent while it is applied.
    void applyValues(const QList<quint8> &block);
    void applyAssignments(const QList<quint8> &block);
    void applyReverseFlags(const QList<quint8> &block);

    // A preset's tables, then shown on the controls (which send what changes).
    void setParameterValues(const QList<int> &values);
    void setParameterAssignmentTable(int i, int code) { m_parameterAssignment.at(size_t(i)) = code; }
    void setReverseTable(int i, bool on) { m_reverseParameter.at(size_t(i)) = on ? 1 : 0; }
    void setLedTable(int r, int code) { m_readbackLed.at(size_t(r)) = code; }
    // The values table on the knobs, switches and selectors; enables Request.
    void showValues();
    void showParameterAssignments();
    void showReverseFlags();
    void showReadbackLeds();

    // A knob, switch or expression pedal moved on the pedal (source numbered
    // as the assignment list: 0..4 knobs, 5..10 switches, 11 expression).
    void applyControlChange(int source, int index, int value);

    // Assign: records the selectors in the tables, asks "Assign parameters?"
    // and sends the assignment message.
    QCoro::Task<> assign();
    // The assignment message with these codes, without asking, within an
    // exchange; the selectors and tables show them afterwards.
    QCoro::Task<> sendAssignments(Exchange &exchange, const AssignmentCodes &codes);
    // The codes the pedal holds as far as the editor knows: the last ones
    // read back or sent.
    AssignmentCodes pedalAssignments() const { return m_pedalAssignments; }
    // The codes the selectors show now, as Assign would send them.
    AssignmentCodes selectedAssignments() const;

signals:
    void opened();
    void closed();
    // The bypass or preset rows, or the labels, changed.
    void footerChanged();
    // What the rows show changed, by whoever (see EditScope).
    void edited(const ParameterModel::EditBatch &batch);
    // A parameter's value (0..1024), a reverse flag or the assignment
    // message went to the pedal.
    void parameterSent(int index, quint32 value);
    void reverseSent(int index, bool on);
    void assignmentsSent(const ParameterModel::AssignmentCodes &codes);
    void previewChanged(bool preview);

private:
    bool build(const QString &effectName);
    void destroyRows();
    void sendPot(int i);
    void sendSwitch(int i);
    void sendButton(int i);
    void postButtonState(int i);
    void sendMultiSwitch(int i);
    void showSwitchState(int i);
    void assignmentChanged(int i);
    void bypassPresetChanged(bool preset);
    void post(const PedalCommand &command, const QString &logLine, bool scroll);
    void setPreview(bool preview);
    bool isKnob(int i) const;
    int selectorPosition(int i, int value) const;
    template <typename T> bool change(Parameter *p, T &field, const T &value, Field kind);
    void record(Field field, int index, int before, int after);
    void openScope();
    void closeScope();
    void writeAssignments(Exchange &exchange, const PedalCommand &message, const AssignmentCodes &codes);

    PedalSession &m_session;
    Catalogue &m_catalogue;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    EditorActions &m_actions;
    StatusLine &m_status;

    bool m_open = false;
    bool m_built = false;
    QString m_caption;
    QList<Parameter *> m_parameters;
    QList<Readback *> m_readbacks;
    int m_bypassPosition = -1;
    int m_presetPosition = -1;
    bool m_bypassEnabled = false;
    bool m_presetEnabled = false;
    bool m_labelsEnabled = true;
    bool m_preview = false;
    QString m_presetLabel;

    // Kept from one build to the next.
    int m_numPots = 0;
    int m_numSwitches = 0;
    int m_numMultiSwitches = 0;
    int m_numParameters = 0;
    int m_numReadbacks = 0;
    std::array<QString, 16> m_parameterAddress;
    std::array<int, 16> m_buttonLatch {};

    QList<int> m_parameterValues;
    std::array<int, 16> m_parameterAssignment {};
    std::array<int, 16> m_reverseParameter {};
    std::array<int, 4> m_readbackLed {};
    int m_bypassAssignment = NotAssigned;
    int m_presetAssignment = NotAssigned;
    AssignmentCodes m_pedalAssignments;

    int m_scopeDepth = 0;
    EditBatch m_pending;
    int m_draggedKnob = -1;
    int m_gestureDepth = 0;
    int m_gesture = 0;
    int m_lastGesture = 0;
    QString m_gestureLabel;
};
