#pragma once

#include "editor/ParameterModel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class DiagnosticLog;
class PedalMessages;
class PedalSession;
class PedalSettings;
class StatusLine;
class UploadController;

// The settings of the pedal's effect as the preset file keeps them: a value
// 0..1024 per parameter, its assignment code and reverse flag, and an LED
// code per readback (255 for none).
struct Sound
{
    QList<quint32> values;
    QList<int> assignments;
    QList<bool> reverse;
    QList<int> leds;
};

// The sound the pedal keeps in its store and the one it plays now, as far as
// the editor knows them, for the effect the pedal holds.
//
// The stored sound is what was last read from the pedal for an effect the
// editor had no stored sound of (after a link, an identification or an
// upload), or what was last stored with "Store Settings On Pedal". Every
// value, reverse flag and assignment message the editor sends, and every knob
// moved on the pedal, changes the sound it plays; a read-back tells it again.
// While the two differ there are changes not stored on the pedal: the
// parameter window's caption carries a mark and the status line says so.
//
// "Compare" plays the stored sound and the edited one in turn by sending the
// values that differ; "Revert to Stored" sends the stored sound for good.
class StoredSound : public QObject
{
    Q_OBJECT
public:
    static const QString UnstoredStatus;

    StoredSound(PedalSession &session, ParameterModel &parameters, PedalSettings &settings, PedalMessages &messages,
        UploadController &upload, StatusLine &status, DiagnosticLog &log, QObject *parent = nullptr);

    // The effect the sounds belong to; empty while the editor knows none.
    QString effectName() const { return m_effect; }
    std::optional<Sound> stored() const { return m_stored; }
    std::optional<Sound> current() const { return m_current; }

    // The pedal plays something else than it keeps in its store.
    bool hasUnstoredChanges() const;
    // The parameter window shows the pedal's effect with its settings.
    bool windowShowsPedal() const;
    // The mark on the parameter window's caption.
    bool showsUnstoredMark() const { return windowShowsPedal() && hasUnstoredChanges(); }

    // "Compare": usable while the window shows the pedal's effect and the
    // stored sound is known.
    bool canCompare() const;
    bool isComparing() const { return m_comparing; }
    void toggleCompare();
    // Ends a comparison with the edited sound playing again.
    void leaveCompare();
    // "Revert to Stored": the stored sound is sent, the edits are gone.
    QCoro::Task<> revertToStored();
    // The values this class is sending now are not the user's edits.
    bool isApplying() const { return m_applying; }

    // A value 0..1024 as a control of this kind shows it: the knob's value,
    // the switch 1 or 0, the selector's position among `positions`; buttons
    // show nothing (0).
    static int positionFor(Parameter::Kind kind, int positions, quint32 value);
    // What a control at `position` sends.
    static quint32 valueFor(Parameter::Kind kind, int positions, int position);

signals:
    // The mark, the comparison or the sounds changed.
    void changed();
    // Revert to Stored: the edits are gone.
    void reverted();

private:
    void readBack();
    void sent(int index, quint32 value);
    void reverseSent(int index, bool on);
    void assignmentsSent(const ParameterModel::AssignmentCodes &codes);
    void pedalControlMoved(int source, int index, int value);
    void edited(const ParameterModel::EditBatch &batch);
    void forget();
    bool showsPedalEffect() const;
    Sound soundFromTables() const;
    bool sameSound(const Sound &a, const Sound &b) const;
    int position(int i, quint32 value) const;
    // Sends what differs between the window and `target`: values and
    // reverse flags.
    void play(const Sound &target);
    void update();

    PedalSession &m_session;
    ParameterModel &m_parameters;
    StatusLine &m_status;
    DiagnosticLog &m_log;

    QString m_effect;
    QList<Parameter::Kind> m_kinds;
    QList<int> m_positionCounts;
    std::optional<Sound> m_stored;
    std::optional<Sound> m_current;
    // The edited sound while the stored one plays for comparison.
    std::optional<Sound> m_edited;
    // A read-back or preset has been shown since the window opened.
    bool m_valuesShown = false;
    bool m_comparing = false;
    bool m_applying = false;
    bool m_lastUnstored = false;
};
