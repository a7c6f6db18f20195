#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class Catalogue;
class DiagnosticLog;
class ParameterModel;
class PedalSession;
class PedalSettings;
class PresetStore;
class StoredEffectController;
class UploadController;
class UserDialogs;

// Puts a preset file chosen in the library, or a backup being restored, on
// the pedal. A preset made for another effect than the pedal holds is not
// refused: the editor offers to upload that effect first (with the upload's
// own backup), identifies it once the pedal has taken it, and then applies
// the preset. A restore also sends the backup's assignments and LEDs, and
// offers to store the result on the pedal.
class PresetLoader : public QObject
{
    Q_OBJECT
public:
    PresetLoader(PedalSession &session, Catalogue &catalogue, ParameterModel &parameters, PresetStore &presets,
        UploadController &upload, StoredEffectController &storedEffect, PedalSettings &settings, UserDialogs &dialogs,
        DiagnosticLog &log, QObject *parent = nullptr);

    // True when the preset's values were applied.
    QCoro::Task<bool> load(QString path);
    // "File > Restore Backup...": the backup's values, assignments, reverse
    // flags and LEDs, then the offer to store them.
    QCoro::Task<bool> restore(QString path);

    // A load or restore is under way (one at a time).
    bool isRunning() const { return m_running; }

    // Whether a preset of this effect number and version fits the effect
    // the pedal holds.
    bool fitsPedal(int effectNumber, int effectVersion) const;

    static QString uploadFirstQuestion(const QString &preset, const QString &effect, const QString &pedalEffect);
    static const QString StoreRestoredQuestion;

private:
    QCoro::Task<bool> run(QString path, bool restoring);
    // The pedal holds the preset's effect, shown with its settings.
    QCoro::Task<bool> bringEffect(QString presetName, int effectNumber, int effectVersion);

    PedalSession &m_session;
    Catalogue &m_catalogue;
    ParameterModel &m_parameters;
    PresetStore &m_presets;
    UploadController &m_upload;
    StoredEffectController &m_storedEffect;
    PedalSettings &m_settings;
    UserDialogs &m_dialogs;
    DiagnosticLog &m_log;
    bool m_running = false;
};
