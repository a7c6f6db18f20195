#pragma once

#include "backup/OverwriteHook.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class DiagnosticLog;
class EditorActions;
class ParameterModel;
class PedalSession;
class PedalSettings;
class SettingsFolder;
class UserDialogs;

// "Save Configuration" and "Load Configuration": the settings of the effect
// stored on the pedal, kept in a small text file of the preset folder. A save
// reads the settings back from the pedal first; a load checks the file
// against the stored effect, then sets every value, which the parameters send.
class PresetStore : public QObject
{
    Q_OBJECT
public:
    // A preset file is a few hundred bytes; anything far bigger was picked by
    // mistake and is not worth reading into the console.
    static constexpr qint64 FileSizeLimit = 64 * 1024;

    PresetStore(PedalSession &session, ParameterModel &parameters, PedalSettings &settings, DiagnosticLog &log,
        UserDialogs &dialogs, EditorActions &actions, SettingsFolder &folder, QObject *parent = nullptr);

    // Runs before a preset's values go to the pedal (the backup).
    void setOverwriteHook(OverwriteHook hook) { m_overwriteHook = std::move(hook); }

    // True when the file was written (save) or its settings applied (load).
    QCoro::Task<bool> save();
    // "Load Configuration": the open dialog, then applyPreset().
    QCoro::Task<bool> load();
    // A preset file chosen elsewhere (the library, a backup): read, then
    // applyPreset(); true when its values were applied.
    QCoro::Task<bool> loadFile(const QString &path, Overwrite operation = Overwrite::PresetLoad);
    // Checks the file's bytes against the stored effect (telling the user
    // what does not fit), then sets every value, which the parameters send;
    // the assignments and LEDs are set on their selectors. One change for the
    // editor's history, named `label`. True when applied.
    QCoro::Task<bool> applyPreset(QByteArray bytes, Overwrite operation, QString label);

    // The save dialog in the preset folder; writes the bytes whole or not at
    // all. True when the file was written.
    bool saveWithDialog(const QByteArray &content, const QString &suggestedName);
    // The open dialog in the preset folder; the file's bytes, or nullopt when
    // the dialog was cancelled or the file could not be read (the user was
    // told why).
    std::optional<QByteArray> loadWithDialog();

private:
    PedalSession &m_session;
    ParameterModel &m_parameters;
    PedalSettings &m_settings;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    EditorActions &m_actions;
    SettingsFolder &m_folder;
    OverwriteHook m_overwriteHook;
};
