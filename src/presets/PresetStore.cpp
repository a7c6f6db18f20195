/*
 * Loads and saves presets of the effect stored on the pedal, moving the settings between
 * ParameterModel and PresetFile's text format. save() reads the settings back inside a session
 * exchange, copies the model into PresetData and writes it through saveWithDialog(). load() and
 * loadFile() get the bytes, from the dialog or from a path, both capped at FileSizeLimit, and pass
 * them to applyPreset(). applyPreset() checks the header against RunState's stored effect, parses
 * the whole file and runs the overwrite hook in its own exchange; only then does it set values,
 * assignments, reverse flags and LEDs in one editor gesture. Each failure tells the user and
 * returns false.
 */
#include "PresetStore.h"

#include "core/DiagnosticLog.h"
#include "core/EditorActions.h"
#include "core/SettingsFolder.h"
#include "core/UserDialogs.h"
#include "editor/ParameterModel.h"
#include "presets/PresetFile.h"
#include "session/PedalSession.h"
#include "settings/PedalSettings.h"

#include "files/BoundedFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Marked only for extraction; tr() at each use translates it in the "PresetStore" context. Both
// the save and the open dialog use it.
const char *const PresetFilter = QT_TRANSLATE_NOOP("PresetStore", "Preset files (*.txt)");

// Shared by save, load and loadFile; each appends its own closing sentence.
const char *const WindowClosedMessage = QT_TRANSLATE_NOOP("PresetStore",
    "The effect's parameter window is closed: open the effect stored on the pedal "
    "(\"Get FX Stored on Pedal\") before saving or loading a preset.");

} // namespace

// Every collaborator is held by reference, so each must outlive the store.
PresetStore::PresetStore(PedalSession &session, ParameterModel &parameters, PedalSettings &settings, DiagnosticLog &log,
    UserDialogs &dialogs, EditorActions &actions, SettingsFolder &folder, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_parameters(parameters)
    , m_settings(settings)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_actions(actions)
    , m_folder(folder)
{
}

QCoro::Task<bool> PresetStore::save()
{
    if (!m_parameters.isOpen()) {
        m_dialogs.information(tr(WindowClosedMessage) + tr(" Nothing was saved."));
        co_return false;
    }
    // A request already waiting for the pedal owns the reply.
    if (m_session.state().requestInProgress())
        co_return false;

    // The file records what the pedal holds now, so the settings are read
    // back first; the controls set by the read-back send nothing.
    Exchange exchange = co_await m_session.begin();
    // A falsy exchange ends the save silently: no dialog and no change to the Upload action.
    if (!exchange)
        co_return false;
    const bool readBack = co_await m_settings.readBack(exchange);
    // The coroutine resumed after the read-back, so the session or device may have gone away
    // meanwhile; the save stops before anything is built or written.
    if (m_session.isShutDown() || m_session.transport().isDeviceLost())
        co_return false;
    exchange.end();

    const int n = m_parameters.numParameters();
    // Checked again after the await: the window may have closed, or the value list may no longer
    // have n entries. Either way Upload is disabled, as after a successful save.
    if (!readBack || !m_parameters.isOpen() || m_parameters.parameterValues().size() != n) {
        m_dialogs.information(tr("The settings could not be read back from the pedal: nothing was saved."));
        m_actions.disable(EditorActions::Upload);
        co_return false;
    }

    const RunState &s = m_session.state();
    PresetFile::PresetData data;
    // The casts match the header widths: 4 hex digits for the number (16 bits), 2 for the version
    // (8 bits).
    data.effectNumber = quint16(s.storedEffectNumber());
    data.effectVersion = quint8(s.storedEffectVersion());
    for (int i = 0; i < n; ++i) {
        // valueField shifts left by 13: a value of 5 becomes field 40960 (5 x 8192).
        data.valueFields << PresetFile::valueField(m_parameters.parameterValues().at(i));
        data.assignments << m_parameters.parameterAssignment(i);
        // The model keeps reverse as an int; any non-zero becomes true, written as "1".
        data.reverse << (m_parameters.reverseParameter(i) != 0);
    }
    // The LED count follows the model's readbacks. The file does not store it, so a load passes
    // this count to parse().
    for (int r = 0; r < m_parameters.numReadbacks(); ++r)
        data.leds << m_parameters.readbackLed(r);

    // The selected effect's name is only the dialog's suggestion; the user may pick any name.
    const bool saved = saveWithDialog(PresetFile::compose(data), s.selectedEffectName());
    // A save leaves the effect selection behind; selecting an effect enables
    // the upload again.
    m_actions.disable(EditorActions::Upload);
    co_return saved;
}

bool PresetStore::saveWithDialog(const QByteArray &content, const QString &suggestedName)
{
    const QString folder = m_folder.presetFolder();
    // A failed mkpath is only logged; the dialog still opens with that folder as its start.
    if (!QDir().mkpath(folder))
        m_log.printLine(QStringLiteral("cannot create ") + folder);

    QString path
        = m_dialogs.saveFile(tr("Save Preset File"), tr(PresetFilter), folder, suggestedName, QStringLiteral("txt"));
    if (path.isEmpty())
        return false;
    // The comparison is case-sensitive: "chorus" becomes "chorus.txt" and "chorus.TXT" becomes
    // "chorus.TXT.txt".
    if (!path.endsWith(QStringLiteral(".txt")))
        path += QStringLiteral(".txt");

    // Written beside the target and renamed over it only when complete, so a
    // failed save leaves any earlier file as it was.
    QString error;
    // writeFile reports its reason through the out-parameter, which the dialog shows.
    if (!SettingsFolder::writeFile(path, content, &error)) {
        m_dialogs.information(tr("Error saving file: ") + error);
        return false;
    }
    m_dialogs.information(tr("File saved successfully: ") + path);
    return true;
}

std::optional<QByteArray> PresetStore::loadWithDialog()
{
    const QString folder = m_folder.presetFolder();
    if (!QDir().mkpath(folder))
        m_log.printLine(QStringLiteral("cannot create ") + folder);

    const QString path = m_dialogs.openFile(tr("Open Preset File"), tr(PresetFilter), folder);
    if (path.isEmpty())
        return std::nullopt;

    // Only a regular file is read, without waiting, and never more of it
    // than a preset can be: a FIFO or /dev/zero picked by mistake is refused
    // at once.
    const BoundedFile::Contents contents = BoundedFile::read(path, FileSizeLimit);
    if (!contents.ok()) {
        const QFileInfo info(path);
        // An empty result from checkRegularFile, together with a size above FileSizeLimit, picks
        // the size message. Any other failure shows BoundedFile's own error text.
        const bool tooLarge = BoundedFile::checkRegularFile(path).isEmpty() && info.size() > FileSizeLimit;
        m_dialogs.information(tr("Error loading file: ")
            + (tooLarge ? tr("the file is too large to be a preset file (%1 bytes)").arg(info.size())
                        : contents.error));
        return std::nullopt;
    }
    m_dialogs.information(tr("File loaded successfully: ") + path);
    return contents.bytes;
}

QCoro::Task<bool> PresetStore::load()
{
    if (!m_parameters.isOpen()) {
        m_dialogs.information(tr(WindowClosedMessage) + tr(" Nothing was loaded."));
        co_return false;
    }
    const std::optional<QByteArray> bytes = loadWithDialog();
    if (!bytes)
        co_return false;
    // The operation tells the overwrite hook that this is an ordinary preset load.
    const bool applied = co_await applyPreset(*bytes, Overwrite::PresetLoad, QStringLiteral("Load Preset"));
    co_return applied;
}

QCoro::Task<bool> PresetStore::loadFile(const QString &path, Overwrite operation)
{
    if (!m_parameters.isOpen()) {
        m_dialogs.information(tr(WindowClosedMessage) + tr(" Nothing was loaded."));
        co_return false;
    }
    const BoundedFile::Contents contents = BoundedFile::read(path, FileSizeLimit);
    if (!contents.ok()) {
        // Unlike loadWithDialog, no size-specific message: the user sees BoundedFile's error as it
        // stands.
        m_dialogs.information(tr("Error loading file: ") + contents.error);
        co_return false;
    }
    const QString name = QFileInfo(path).completeBaseName();
    // completeBaseName drops only the last suffix: "/x/Warm Hall.txt" restored as a backup gives
    // "Restore Backup Warm Hall".
    const QString label = operation == Overwrite::RestoreBackup ? QStringLiteral("Restore Backup ") + name
                                                                : QStringLiteral("Load Preset ") + name;
    const bool applied = co_await applyPreset(contents.bytes, operation, label);
    co_return applied;
}

// bytes and label are taken by value because they must stay valid across the co_await suspensions
// below. References could outlive the caller's objects.
QCoro::Task<bool> PresetStore::applyPreset(QByteArray bytes, Overwrite operation, QString label)
{
    // The whole file is logged before any check, so a refused file still shows in the log.
    m_log.printLine(PresetFile::joinedText(bytes));

    const QString refused = tr("This preset file cannot be loaded, nothing was changed.\r\n");
    const PresetFile::HeaderResult head = PresetFile::parseHeader(bytes);
    if (!head.ok()) {
        m_dialogs.information(refused + head.error);
        co_return false;
    }
    const PresetFile::Header &header = *head.header;
    const RunState &s = m_session.state();

    m_log.printLine(QStringLiteral("FX number: ") + header.effectNumberText);
    // The checks run in order (number, version, count), each logged first, so the log ends at the
    // header line that did not fit.
    if (header.effectNumber != s.storedEffectNumber()) {
        m_dialogs.information(tr("Loaded configuration does not match the effect currently stored on pedal"));
        co_return false;
    }
    m_log.printLine(QStringLiteral("FX version: ") + header.effectVersionText);
    if (header.effectVersion != s.storedEffectVersion()) {
        m_dialogs.information(tr("Loaded configuration does not match the effect version currently stored on pedal"));
        co_return false;
    }
    m_log.printLine(QStringLiteral("Num of Parameters: ") + header.numParametersText);
    const int n = m_parameters.numParameters();
    const int readbacks = m_parameters.numReadbacks();
    // The readback count cannot be checked here because the file does not store it. parse() checks
    // it through the total line count.
    if (header.numParameters != n) {
        m_dialogs.information(tr("Number of parameters mismatch"));
        co_return false;
    }

    // The whole file is checked before anything is applied: a field shifted
    // by a stray character would otherwise send wrong values to the pedal.
    const PresetFile::Result parsed = PresetFile::parse(bytes, readbacks);
    // With N = 4 and 2 readbacks, parse() accepts only 3 + 12 + 2 = 17 field lines.
    if (!parsed.ok()) {
        m_dialogs.information(refused + parsed.error);
        co_return false;
    }

    // What the pedal plays now is kept before the preset replaces it.
    if (m_overwriteHook) {
        // The hook gets an exchange of its own; a falsy exchange stops the load before anything is
        // set.
        Exchange exchange = co_await m_session.begin();
        if (!exchange)
            co_return false;
        const bool goOn = co_await m_overwriteHook(exchange, operation);
        // A refusal by the hook, or a shutdown during it, stops the load with the model untouched.
        if (!goOn || m_session.isShutDown())
            co_return false;
        exchange.end();
        // The backup's question may have taken long enough for the window
        // to show another effect.
        if (!m_parameters.isOpen() || m_parameters.numParameters() != n || m_parameters.numReadbacks() != readbacks
            || header.effectNumber != s.storedEffectNumber()) {
            // n and readbacks were taken before the hook, and the line offsets below depend on
            // them, so any change in counts or effect aborts the load.
            m_dialogs.information(QStringLiteral("The effect changed meanwhile: the preset was not loaded."));
            co_return false;
        }
    }

    const PresetFile::PresetData &data = *parsed.data;
    const QStringList &lines = parsed.lines;
    // Line layout used by the logging: 0 to 2 are the header, values at 3+i, assignments at 3+n+i,
    // reverse flags at 3+2n+i, LEDs at 3+3n+r.
    auto logField
        = [this](int i, const QString &field) { m_log.printLine(QString::number(i) + QStringLiteral(": ") + field); };

    // Everything below is one change for the editor's history.
    m_parameters.beginGesture(label);
    // Nothing is held off here: every control whose value changes sends it
    // to the pedal, as if the user had moved it.
    m_log.printLine(QStringLiteral("parameters data:"));
    QList<int> values(n);
    for (int i = 0; i < n; ++i) {
        // valueFromField drops the low 13 bits: field 40961 gives 5, the same as 40960.
        values[i] = PresetFile::valueFromField(data.valueFields.at(i));
        logField(i, lines.at(3 + i));
    }
    // All values are set in one call, then shown; each changed control sends its value.
    m_parameters.setParameterValues(values);
    m_parameters.showValues();

    m_log.printLine(QStringLiteral("assignment data:"));
    for (int i = 0; i < n; ++i) {
        m_parameters.setParameterAssignmentTable(i, data.assignments.at(i));
        logField(i, lines.at(3 + n + i));
    }
    m_parameters.showParameterAssignments();

    m_log.printLine(QStringLiteral("reverse data:"));
    for (int i = 0; i < n; ++i) {
        m_parameters.setReverseTable(i, data.reverse.at(i));
        logField(i, lines.at(3 + 2 * n + i));
    }
    m_parameters.showReverseFlags();

    // With no readbacks there is no LED section in the log and showReadbackLeds is not called.
    if (readbacks > 0) {
        m_log.printLine(QStringLiteral("LED assignment:"));
        for (int r = 0; r < readbacks; ++r) {
            m_parameters.setLedTable(r, data.leds.at(r));
            logField(r, lines.at(3 + 3 * n + r));
        }
        m_parameters.showReadbackLeds();
    }
    // No return lies between beginGesture and here, so every opened history entry is closed.
    m_parameters.endGesture();
    co_return true;
}
