// "Save Configuration" and "Load Configuration": the settings of the effect
// stored on the pedal, kept in a small text file of the preset folder.
#include "shell/ui/TformMain.h"

#include "editor/ui/TformFXParameters.h"
#include "presets/PresetFile.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>

namespace {

const QString presetFilter = QStringLiteral("Preset files (*.txt)");

// A preset file is a few hundred bytes; anything far bigger was picked by
// mistake and is not worth reading into the console.
constexpr qint64 presetFileSizeLimit = 64 * 1024;

const QString windowClosedMessage
    = QStringLiteral("The effect's parameter window is closed: open the effect stored on the pedal "
                     "(\"Get FX Stored on Pedal\") before saving or loading a preset.");

} // namespace

void TformMain::menuSaveConfigurationClick()
{
    TformFXParameters *fx = m_windows.fxParameters;
    if (!fx || !fx->isBuilt()) {
        m_ctx.dialogs.information(windowClosedMessage + QStringLiteral(" Nothing was saved."));
        return;
    }

    // A request already waiting for the pedal owns the flag and the reply.
    if (m_ctx.state.requestInProgress)
        return;
    // The file records what the pedal holds now, so the settings are read
    // back first; the controls set by the read-back must send nothing.
    m_ctx.state.requestInProgress = true;
    const bool readBack = RequestSettings();
    m_ctx.state.requestInProgress = false;

    const int n = fx->numParameters;
    if (!readBack || !fx->isBuilt() || fx->parameterValues.size() != n) {
        m_ctx.dialogs.information(
            QStringLiteral("The settings could not be read back from the pedal: nothing was saved."));
        btnUpload->setEnabled(false);
        return;
    }

    PresetFile::PresetData data;
    data.effectNumber = quint16(m_ctx.state.storedEffectNumber);
    data.effectVersion = quint8(m_ctx.state.storedEffectVersion);
    for (int i = 0; i < n; ++i) {
        data.valueFields << PresetFile::valueField(fx->parameterValues.at(i));
        data.assignments << fx->parameterAssignment.at(i);
        data.reverse << (fx->reverseParameter.at(i) != 0);
    }
    for (int r = 0; r < fx->numReadbacks; ++r)
        data.leds << fx->readbackLED.at(r);

    SaveTextWithDialog(PresetFile::compose(data), m_ctx.state.selectedEffectName);
    // A save leaves the effect selection behind; selecting an effect enables
    // the upload again.
    btnUpload->setEnabled(false);
}

bool TformMain::SaveTextWithDialog(const QByteArray &TextContent, const QString &NameOfFile)
{
    const QString folder = presetFolder();
    if (!QDir().mkpath(folder))
        m_ctx.log.PrintLine(QStringLiteral("cannot create ") + folder);

    QString path = m_ctx.dialogs.saveFile(
        QStringLiteral("Save Preset File"), presetFilter, folder, NameOfFile, QStringLiteral("txt"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".txt")))
        path += QStringLiteral(".txt");

    // Written beside the target and renamed over it only when complete, so a
    // failed save leaves any earlier file as it was. Unbuffered, because an
    // error of the buffer's flush at commit goes unnoticed and the partial
    // file would replace the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(TextContent) != TextContent.size()
        || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        m_ctx.dialogs.information(QStringLiteral("Error saving file: ") + reason);
        return false;
    }
    m_ctx.dialogs.information(QStringLiteral("File saved successfully: ") + path);
    return true;
}

std::optional<QByteArray> TformMain::LoadTextWithDialog()
{
    const QString folder = presetFolder();
    if (!QDir().mkpath(folder))
        m_ctx.log.PrintLine(QStringLiteral("cannot create ") + folder);

    const QString path = m_ctx.dialogs.openFile(QStringLiteral("Open Preset File"), presetFilter, folder);
    if (path.isEmpty())
        return std::nullopt;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_ctx.dialogs.information(QStringLiteral("Error loading file: ") + file.errorString());
        return std::nullopt;
    }
    if (file.size() > presetFileSizeLimit) {
        m_ctx.dialogs.information(QStringLiteral("Error loading file: ")
            + QStringLiteral("the file is too large to be a preset file (%1 bytes)").arg(file.size()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_ctx.dialogs.information(QStringLiteral("Error loading file: ") + file.errorString());
        return std::nullopt;
    }
    m_ctx.dialogs.information(QStringLiteral("File loaded successfully: ") + path);
    return bytes;
}

void TformMain::menuLoadConfigurationClick()
{
    TformFXParameters *fx = m_windows.fxParameters;
    if (!fx || !fx->isBuilt()) {
        m_ctx.dialogs.information(windowClosedMessage + QStringLiteral(" Nothing was loaded."));
        return;
    }

    const std::optional<QByteArray> bytes = LoadTextWithDialog();
    if (!bytes)
        return;
    m_ctx.log.PrintLine(PresetFile::joinedText(*bytes));

    const QString refused = QStringLiteral("This preset file cannot be loaded, nothing was changed.\r\n");
    const PresetFile::HeaderResult head = PresetFile::parseHeader(*bytes);
    if (!head.ok()) {
        m_ctx.dialogs.information(refused + head.error);
        return;
    }
    const PresetFile::Header &header = *head.header;

    m_ctx.log.PrintLine(QStringLiteral("FX number: ") + header.effectNumberText);
    if (header.effectNumber != m_ctx.state.storedEffectNumber) {
        m_ctx.dialogs.information(
            QStringLiteral("Loaded configuration does not match the effect currently stored on pedal"));
        return;
    }
    m_ctx.log.PrintLine(QStringLiteral("FX version: ") + header.effectVersionText);
    if (header.effectVersion != m_ctx.state.storedEffectVersion) {
        m_ctx.dialogs.information(
            QStringLiteral("Loaded configuration does not match the effect version currently stored on pedal"));
        return;
    }
    m_ctx.log.PrintLine(QStringLiteral("Num of Parameters: ") + header.numParametersText);
    const int n = fx->numParameters;
    const int readbacks = fx->numReadbacks;
    if (header.numParameters != n) {
        m_ctx.dialogs.information(QStringLiteral("Number of parameters mismatch"));
        return;
    }

    // The whole file is checked before anything is applied: a field shifted
    // by a stray character would otherwise send wrong values to the pedal.
    const PresetFile::Result parsed = PresetFile::parse(*bytes, readbacks);
    if (!parsed.ok()) {
        m_ctx.dialogs.information(refused + parsed.error);
        return;
    }
    const PresetFile::PresetData &data = *parsed.data;
    const QStringList &lines = parsed.lines;
    auto logField = [this](int i, const QString &field) {
        m_ctx.log.PrintLine(QString::number(i) + QStringLiteral(": ") + field);
    };

    // Nothing is raised here: every control whose value changes sends it to
    // the pedal, as if the user had moved it.
    m_ctx.log.PrintLine(QStringLiteral("parameters data:"));
    fx->parameterValues.resize(n);
    for (int i = 0; i < n; ++i) {
        fx->parameterValues[i] = PresetFile::valueFromField(data.valueFields.at(i));
        logField(i, lines.at(3 + i));
    }
    fx->setItems();

    m_ctx.log.PrintLine(QStringLiteral("assignment data:"));
    for (int i = 0; i < n; ++i) {
        fx->parameterAssignment[i] = data.assignments.at(i);
        logField(i, lines.at(3 + n + i));
    }
    fx->setParameterAssignments();

    m_ctx.log.PrintLine(QStringLiteral("reverse data:"));
    for (int i = 0; i < n; ++i) {
        fx->reverseParameter[i] = data.reverse.at(i) ? 1 : 0;
        logField(i, lines.at(3 + 2 * n + i));
    }
    fx->setReverseParameters();

    if (readbacks > 0) {
        m_ctx.log.PrintLine(QStringLiteral("LED assignment:"));
        for (int r = 0; r < readbacks; ++r) {
            fx->readbackLED[r] = data.leds.at(r);
            logField(r, lines.at(3 + 3 * n + r));
        }
        fx->setReadbackLEDs();
    }
}
