#pragma once

#include "session/PedalSession.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class Catalogue;
class DiagnosticLog;
class EditorActions;
class EffectBrowser;
class ParameterModel;
class PedalSettings;
class StatusLine;
class UserDialogs;

// Which effect the pedal holds: asked right after a link and by "Get FX
// Stored on Pedal", or announced by the pedal itself when it takes another
// effect from its list. A firmware older than the editor needs stops the
// editor's controls; otherwise the effect is named from the effect list,
// shown in the parameter window, selected in the lists, and its settings are
// requested.
class StoredEffectController : public QObject
{
    Q_OBJECT
public:
    StoredEffectController(PedalSession &session, Catalogue &catalogue, ParameterModel &parameters,
        EffectBrowser &browser, PedalSettings &settings, DiagnosticLog &log, UserDialogs &dialogs,
        EditorActions &actions, StatusLine &status, QObject *parent = nullptr);

    // "Firmware Version: " and the pedal's firmware, once an answer came.
    QString firmwareText() const { return m_firmwareText; }

    // "Get FX Stored on Pedal".
    QCoro::Task<> getEffectFromPedal();
    // The question and what follows, within an exchange (the link's).
    QCoro::Task<> identify(Exchange &exchange);
    // The pedal took effect `number` from its list.
    void showEffectFromPedalList(int number);

signals:
    void firmwareTextChanged(const QString &text);
    // The pedal's answer was read: the effect it holds (255/255 or 0/0 when
    // none) and its firmware.
    void effectAnswered(int number, int version, quint32 firmware);

private:
    bool checkEffectReply(const QByteArray &reply);
    bool getEffectNameFromList();
    // Shows the stored effect in the parameter window and selects it in the
    // lists. Its settings are requested only when a category holds it (it
    // cannot be selected otherwise) and the window is shown (nothing could
    // show them otherwise).
    struct Shown
    {
        bool inCategory;
        bool window;
    };
    Shown showStoredEffect();
    void enableEditorObjects(bool enabled);

    PedalSession &m_session;
    Catalogue &m_catalogue;
    ParameterModel &m_parameters;
    EffectBrowser &m_browser;
    PedalSettings &m_settings;
    DiagnosticLog &m_log;
    UserDialogs &m_dialogs;
    EditorActions &m_actions;
    StatusLine &m_status;
    // The last question was answered with an effect of the effect list.
    bool m_identified = false;
    QString m_firmwareText = tr("Firmware Version:");
};
