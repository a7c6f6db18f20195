#pragma once

#include <QObject>
#include <QString>

class Catalogue;
class DiagnosticLog;
class Platform;
class RunState;
class UserDialogs;

// "Load IR": a WAV file's first samples become the impulse-response block of
// the selected impulse-response effect's image, which the upload then sends.
// It owns the open dialog and the merged image; it has no window of its own.
class ImpulseResponseLoader : public QObject
{
    Q_OBJECT
public:
    ImpulseResponseLoader(RunState &state, Catalogue &catalogue, DiagnosticLog &log, UserDialogs &dialogs,
                          Platform &platform, QObject *parent = nullptr);

    // Asks for a WAV file and merges it into the selected effect's image.
    void loadImpulseResponse();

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
    QString m_image;
    QString m_effectName;
};
