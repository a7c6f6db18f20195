/*
 * Puts a preset or backup file on the linked pedal. run() reads and checks the file and makes sure
 * the pedal is linked. bringEffect() then gets the preset's effect and version onto the pedal and
 * into the parameter window, first uploading it, if the user agrees, when another effect is there.
 * A plain load then hands the file to PresetStore. A restore also sends 16 parameter assignments
 * and 4 LED codes inside one gesture and asks whether to store the settings on the pedal. A member
 * flag, set by a guard object, lets only one run go at a time.
 */
#include "PresetLoader.h"

#include "browsing/UploadController.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/UserDialogs.h"
#include "editor/ParameterModel.h"
#include "files/BoundedFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetStore.h"
#include "protocol/HexText.h"
#include "session/PedalSession.h"
#include "settings/PedalSettings.h"
#include "storedeffect/StoredEffectController.h"

#include <QFileInfo>

const QString PresetLoader::StoreRestoredQuestion
    = QStringLiteral("The backup's settings are on the pedal now. Store them on the pedal?");

namespace {

// An effect image carries its version in byte 127.
constexpr int ImageVersionByte = 127;

// Clears the flag when the operation ends, whichever way it does.
struct Running
{
    // Holds a reference, so the flag must outlive the guard; here it is a member of the loader.
    explicit Running(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~Running() { m_flag = false; }
    bool &m_flag;
};

} // namespace

PresetLoader::PresetLoader(PedalSession &session, Catalogue &catalogue, ParameterModel &parameters,
    PresetStore &presets, UploadController &upload, StoredEffectController &storedEffect, PedalSettings &settings,
    UserDialogs &dialogs, DiagnosticLog &log, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_catalogue(catalogue)
    , m_parameters(parameters)
    , m_presets(presets)
    , m_upload(upload)
    , m_storedEffect(storedEffect)
    , m_settings(settings)
    , m_dialogs(dialogs)
    , m_log(log)
{
}

QString PresetLoader::uploadFirstQuestion(const QString &preset, const QString &effect, const QString &pedalEffect)
{
    // The three-argument arg() fills %1, %2 and %3 in one pass, so both %2 get the effect name and
    // a '%' in the preset name is not filled in again. For example, ("Lead", "Delay", "Chorus v2")
    // gives "Lead" was made for Delay, and the pedal holds Chorus v2.
    return QStringLiteral("\"%1\" was made for %2, and the pedal holds %3.\r\n"
                          "Upload %2 to the pedal first, then apply \"%1\"?")
        .arg(preset, effect, pedalEffect);
}

bool PresetLoader::fitsPedal(int effectNumber, int effectVersion) const
{
    const RunState &s = m_session.state();
    // Needs a linked pedal and a known stored effect: with no stored effect name, nothing fits
    // even when number and version match.
    return s.pedalLinked() && !s.storedEffectName().isEmpty() && s.storedEffectNumber() == effectNumber
        && s.storedEffectVersion() == effectVersion;
}

QCoro::Task<bool> PresetLoader::load(QString path)
{
    const bool applied = co_await run(path, false);
    co_return applied;
}

QCoro::Task<bool> PresetLoader::restore(QString path)
{
    const bool applied = co_await run(path, true);
    co_return applied;
}

QCoro::Task<bool> PresetLoader::bringEffect(QString presetName, int effectNumber, int effectVersion)
{
    // A reference to the session's state, so each read below sees the state as it stands after the
    // awaits before it.
    const RunState &s = m_session.state();
    if (!fitsPedal(effectNumber, effectVersion)) {
        // This branch runs when the pedal holds another effect or another version of it.
        const std::optional<QString> effect = m_catalogue.effectNameForNumber(effectNumber);
        if (!effect) {
            m_dialogs.information(QStringLiteral("\"%1\" was made for effect number %2, which this editor does not "
                                                 "know. Nothing was changed.")
                                      .arg(presetName)
                                      .arg(effectNumber));
            co_return false;
        }
        // Uploading helps only when the editor carries the version the
        // preset was made for.
        if (!m_catalogue.read_file_from_stream(format_resource_name(*effect)))
            co_return false;
        // The first resource line is read as hex into the effect image.
        const QByteArray image = HexText::toBytes(m_catalogue.resourceLines.value(0));
        // The version byte is read unsigned, so 0x03 gives 3 and 0xFF gives 255; an image of 127
        // bytes or fewer gives -1.
        const int carried = image.size() > ImageVersionByte ? quint8(image.at(ImageVersionByte)) : -1;
        if (carried != effectVersion) {
            m_dialogs.information(QStringLiteral("\"%1\" was made for version %2 of %3; this editor carries version "
                                                 "%4. Nothing was changed.")
                                      .arg(presetName)
                                      .arg(effectVersion)
                                      .arg(*effect)
                                      .arg(carried));
            co_return false;
        }
        // Shown in the question as, for example, "Chorus v2".
        const QString pedalEffect = s.storedEffectName().isEmpty()
            ? QStringLiteral("no effect this editor knows")
            : s.storedEffectName() + QStringLiteral(" v") + QString::number(s.storedEffectVersion());
        // Anything but Yes leaves the pedal as it is.
        if (m_dialogs.confirm(uploadFirstQuestion(presetName, *effect, pedalEffect)) != UserDialogs::Answer::Yes)
            co_return false;
        m_log.printLine(QStringLiteral("preset for another effect: uploading ") + *effect);
        // A failed upload or a missing confirmation ends the load with false, with no further
        // dialog from this method.
        const bool sent = co_await m_upload.uploadEffect(*effect);
        if (!sent)
            co_return false;
        const bool confirmed = co_await m_upload.waitForConfirmation();
        if (!confirmed)
            co_return false;
        // The identification below reads the settings back at once.
        m_settings.cancelAutomaticRequest();
        co_await m_storedEffect.getEffectFromPedal();
    } else if (!s.storedEffectSelected() || !m_parameters.isOpen()) {
        // The window shows another effect: the pedal's comes back first.
        co_await m_storedEffect.getEffectFromPedal();
    }
    // The awaits above may outlast the session; after shutdown nothing more is touched.
    if (m_session.isShutDown())
        co_return false;
    // Checked again after the fetch or upload, since only the pedal's answer decides: the effect
    // must now fit, be selected and have its parameter window open.
    if (!fitsPedal(effectNumber, effectVersion) || !s.storedEffectSelected() || !m_parameters.isOpen()) {
        m_dialogs.information(
            QStringLiteral("The pedal does not show the effect \"%1\" was made for: nothing was applied.")
                .arg(presetName));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> PresetLoader::run(QString path, bool restoring)
{
    // A second load while one is running returns false at once, with no dialog.
    if (m_running)
        co_return false;
    // Lives until the coroutine ends, across all of its suspensions.
    const Running running(m_running);

    // Read once here; the same bytes serve the header check and, for a restore, the parse of
    // assignments and LEDs.
    const BoundedFile::Contents contents = BoundedFile::read(path, PresetStore::FileSizeLimit);
    if (!contents.ok()) {
        m_dialogs.information(QStringLiteral("Error loading file: ") + contents.error);
        co_return false;
    }
    const PresetFile::HeaderResult head = PresetFile::parseHeader(contents.bytes);
    if (!head.ok()) {
        m_dialogs.information(
            QStringLiteral("This preset file cannot be loaded, nothing was changed.\r\n") + head.error);
        co_return false;
    }
    const RunState &s = m_session.state();
    // Also refused in firmware upgrade mode or with the transport closed.
    if (!m_session.transport().isOpen() || !s.pedalLinked() || s.firmwareUpgradeMode()) {
        m_dialogs.information(
            QStringLiteral("Link the pedal first (Connection > Scan and Link), then load the preset again."));
        co_return false;
    }
    // The file name without its extension names the preset in every message.
    const QString name = QFileInfo(path).completeBaseName();
    const bool ready = co_await bringEffect(name, head.header->effectNumber, head.header->effectVersion);
    if (!ready)
        co_return false;

    if (!restoring) {
        const bool applied = co_await m_presets.loadFile(path, Overwrite::PresetLoad);
        co_return applied;
    }

    // The values, then the assignments and LEDs, are one change.
    m_parameters.beginGesture(QStringLiteral("Restore Backup ") + name);
    const bool applied = co_await m_presets.loadFile(path, Overwrite::RestoreBackup);
    // Parsed after bringEffect, so numReadbacks() belongs to the effect now shown.
    const PresetFile::Result parsed = PresetFile::parse(contents.bytes, m_parameters.numReadbacks());
    if (applied && parsed.ok() && m_parameters.isOpen()) {
        ParameterModel::AssignmentCodes codes = m_parameters.pedalAssignments();
        // There are sixteen parameter slots and four LED slots, and a slot the backup does not
        // fill is set to NotAssigned. A backup with 10 assignments thus clears slots 10 to 15.
        for (int i = 0; i < 16; ++i)
            codes.parameters.at(size_t(i))
                = i < parsed.data->assignments.size() ? parsed.data->assignments.at(i) : ParameterModel::NotAssigned;
        for (int r = 0; r < 4; ++r)
            codes.leds.at(size_t(r))
                = r < parsed.data->leds.size() ? parsed.data->leds.at(r) : ParameterModel::NotAssigned;
        // When no exchange is granted, the assignments are not sent but the restore goes on.
        Exchange exchange = co_await m_session.begin();
        if (exchange)
            co_await m_parameters.sendAssignments(exchange, codes);
    }
    // Always closes the gesture opened above, whether or not the values were applied.
    m_parameters.endGesture();
    // A failed apply or a shutdown skips the question about storing.
    if (!applied || m_session.isShutDown())
        co_return false;
    // Storing is the user's choice; the run counts as successful either way.
    if (m_dialogs.confirm(StoreRestoredQuestion) == UserDialogs::Answer::Yes)
        co_await m_settings.storeSettings();
    co_return true;
}
