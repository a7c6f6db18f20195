#pragma once

#include <QObject>
#include <QString>

class Catalogue;
class DiagnosticLog;
class Platform;
class RunState;
class SettingsFolder;
class UserDialogs;
struct WavInfo;

// "Load IR": a WAV file's first samples become the impulse-response block of
// the selected impulse-response effect's image, which the upload then sends.
// It owns the open dialog and the merged image; it has no window of its own.
class ImpulseResponseLoader : public QObject
{
    Q_OBJECT
public:
    // The pedal plays impulse responses at this rate.
    static constexpr quint32 PedalSampleRate = 48000;

    ImpulseResponseLoader(RunState &state, Catalogue &catalogue, DiagnosticLog &log, UserDialogs &dialogs,
        Platform &platform, SettingsFolder &folder, QObject *parent = nullptr);

    // Asks for a WAV file and merges it into the selected effect's image.
    // The dialog opens in the folder of the last file chosen (remembered
    // from one run to the next), or in the documents folder.
    void loadImpulseResponse();
    // The same for a file given without the dialog (dropped on the window).
    void loadFile(const QString &path);
    // Whether the selected effect takes an impulse response, so that a
    // dropped WAV file can be loaded into it.
    bool takesImpulseResponse() const;
    // The folder the open dialog starts in.
    QString dialogFolder() const;

    // The lines after the summary's "Bits per sample": channels, length,
    // what the effect uses, and a word on a rate other than 48 kHz.
    static QString summaryDetails(const WavInfo &wav, int samplesUsed);

    // The image with the user's impulse response merged in, and the effect
    // it was built for; empty when none was loaded.
    QString image() const { return m_image; }
    QString effectName() const { return m_effectName; }
    // The merged image when it was built for `effect`, else nothing.
    QString imageFor(const QString &effect) const { return m_effectName == effect ? m_image : QString(); }
    // Forgets the merged image unless it was built for `effect`.
    void discardUnless(const QString &effect);
    // Takes an image merged elsewhere (a test, a script) for `effect`.
    void setImage(const QString &effect, const QString &image)
    {
        m_effectName = effect;
        m_image = image;
    }

private:
    RunState &m_state;
    Catalogue &m_catalogue;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    Platform &m_platform;
    SettingsFolder &m_folder;
    QString m_image;
    QString m_effectName;
};
