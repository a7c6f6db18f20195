/*
 * Runs one command-line command against the pedal by driving the editor's core controllers as the
 * window would, with CliDialogs answering file prompts and recording every message a dialog
 * showed. run() picks one coroutine per command, and each returns an exit code. The link helpers
 * build on one another: linkPedal scans and checks that the pedal named its effect,
 * linkCurrentPedal also checks the firmware, and linkWithSettings also needs the effect's
 * settings. linkPedal relies on the effectAnswered connection that prepareCore makes, so
 * prepareCore must come before run. Dialog texts used as a failure reason are marked consumed, and
 * fail and done print the rest as notes.
 */
#include "CommandRunner.h"

#include "CliDialogs.h"
#include "Completion.h"
#include "Console.h"
#include "EffectIndex.h"
#include "ExitCode.h"

#include "catalogue/ResourceStore.h"
#include "core/SettingsFolder.h"
#include "files/BoundedFile.h"
#include "firmware/FirmwareImage.h"
#include "ir/IrMerge.h"
#include "ir/WavReader.h"
#include "presets/PresetFile.h"
#include "protocol/PedalEventReader.h"
#include "protocol/SettingsReply.h"
#include "shell/EditorCore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

namespace {

// These texts are compared word for word with dialog texts and the status line, so they must match
// the core's wording exactly or the checks that use them never match.
const QString NoEffectFound = QStringLiteral("No effect found on pedal");
const QString UploadComplete = QStringLiteral("Upload complete");
const QString UploadNotConfirmed = QStringLiteral("Status: upload not confirmed");
const QString ImpulseResponseCategory = QStringLiteral("Impulse Response");
// The editor's help for the window's user when the impulse-response
// category is clicked; the command line has its own.
const QString ImpulseResponseHelp = QStringLiteral("How to load an impulse response:");
// Used as a prefix in flash, so the success message is not printed again as a note.
const QString BootloaderReady = QStringLiteral("Connection to bootloader succeeded");
// The bits of one byte on the pedal's line (start, 8 data, stop).
constexpr int BitsPerByte = 10;
// With BitsPerByte this gives the wire time of an upload: 100000 bytes take 100000 * 10 * 1000 /
// 115200 = 8680 ms, plus one.
constexpr int Baud = 115200;
// The largest firmware image the bootloader's flash takes.
constexpr qint64 FirmwareFileLimit = 128 * 1024;

// Four upper-case hex digits, zero-padded: 0x1A gives "001A". A quint16 never needs more than
// four.
QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// Masks to the low byte first, so a negative int still gives two digits: -1 gives "FF" and 0x105
// gives "05".
QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Gives -1 when the name is not among the catalogue's categories, so it then matches no entry's
// category.
int categoryIndex(const QString &name)
{
    return int(Catalogue::categoryNames().indexOf(name));
}

// An assignment, LED or footswitch code as the window's selectors name it;
// null for "none", the code in hexadecimal for one no list holds.
QJsonValue codeName(int code, const QStringList &items)
{
    // NotAssigned is tested before the range check, so it always becomes JSON null.
    if (code == ParameterModel::NotAssigned)
        return QJsonValue::Null;
    // Only codes from 0 to items.size() - 2 are named; with five items, codes 0 to 3 give names
    // and 4 gives "0x04".
    if (code >= 0 && code < items.size() - 1)
        return items.at(code);
    return QStringLiteral("0x") + hex2(code);
}

// Text form of codeName for the table: "--" where the JSON has null.
QString codeText(int code, const QStringList &items)
{
    const QJsonValue name = codeName(code, items);
    return name.isNull() ? QStringLiteral("--") : name.toString();
}

// Gives an empty string for a value outside the four kinds.
QString kindName(Parameter::Kind kind)
{
    switch (kind) {
    case Parameter::Kind::Knob:
        return QStringLiteral("knob");
    case Parameter::Kind::Switch:
        return QStringLiteral("switch");
    case Parameter::Kind::Button:
        return QStringLiteral("button");
    case Parameter::Kind::Selector:
        return QStringLiteral("selector");
    }
    return QString();
}

// Underscores become spaces, runs of white space collapse and case folds, so "Cab_Sim  IR" and
// "cab sim ir" compare equal.
QString normalised(const QString &name)
{
    return QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')).simplified().toCaseFolded();
}

// The folder of `path` exists and takes a new file; empty, or why not.
QString cannotWrite(const QString &path)
{
    // A relative path is resolved against the current folder. Nothing is created here, and an
    // existing regular file passes; whether it may be replaced is checked separately with --yes.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("cannot write %1: the folder %2 does not exist").arg(path, folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("cannot write %1: the folder %2 is not writable").arg(path, folder.filePath());
    if (file.exists() && !file.isFile())
        return QStringLiteral("cannot write %1: it is not a regular file").arg(path);
    return QString();
}

// One line per byte, "index: HH", with the index in decimal: byte 3 holding 0x0A gives "3: 0A".
// The reserve is only a size estimate of ten characters per byte.
QString eepromContentText(const QByteArray &content)
{
    QString text;
    text.reserve(content.size() * 10);
    for (int i = 0; i < content.size(); ++i)
        text += QStringLiteral("%1: %2\n").arg(i).arg(hex2(quint8(content.at(i))));
    return text;
}

// Zero means every byte is FF; eepromRead and eepromErase both take that as erased.
int bytesOtherThanFF(const QByteArray &content)
{
    int count = 0;
    for (char c : content) {
        if (quint8(c) != 0xFF)
            ++count;
    }
    return count;
}

// Only the text of the confirmation message depends on this; every address other than "51" gets
// the second description.
QString eepromRole(const QString &address)
{
    return address == QLatin1String("51") ? QStringLiteral("the effects of the three FX banks")
                                          : QStringLiteral("the pedal's settings and its current effect");
}

} // namespace

// Takes the core, dialogs and console by reference, so they must outlive the runner.
CommandRunner::CommandRunner(
    EditorCore &core, CliDialogs &dialogs, Console &console, const CliRequest &request, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_dialogs(dialogs)
    , m_console(console)
    , m_request(request)
{
}

void CommandRunner::prepareCore()
{
    m_core.log().stopHoldingStartupLines();
    // Every log line goes to the console as it is added.
    connect(&m_core.log(), &DiagnosticLog::lineAdded, this, [this](const QString &text) { m_console.logLine(text); });
    // The only place that sets m_answered and the effect number, version and firmware; linkPedal
    // fails when this signal did not come.
    connect(&m_core.storedEffect(), &StoredEffectController::effectAnswered, this,
        [this](int number, int version, quint32 firmware) {
            m_answered = true;
            m_effectNumber = number;
            m_effectVersion = version;
            m_firmware = firmware;
        });

    // What the editor's start does for the pedal, without its settings
    // folder's files, the run's log file and the version check.
    UsbSerialTransport &transport = m_core.transport();
    // Transport errors are not shown by the transport here; linkPedal reads openProblem instead
    // and reports it as the failure.
    transport.setShowErrors(false);
    transport.setLineSettings(UsbSerialTransport::LineMode::Normal);
    m_core.state().setFirmwareUpgradeMode(false);
    m_core.state().setStoredEffectSelected(false);
    // linkCurrentPedal refuses a pedal whose reported firmware is below this, so a pedal reporting
    // 3 is refused.
    m_core.state().setRequiredFirmwareVersion(4);
    m_core.browser().createCategories();
    m_core.folder().create(m_dialogs);
    // Each command starts afresh, also after a flash that stopped half way.
    m_core.link().setAcceptSynchronisedBootloader(true);
}

// Each command runs one coroutine and returns its exit code. Ports and Catalogue have no case of
// their own and leave the code at ExitCode::Usage; listCatalogue is static and needs no runner.
QCoro::Task<int> CommandRunner::run()
{
    using C = CliRequest::Command;
    int code = ExitCode::Usage;
    switch (m_request.command) {
    case C::Identify:
        code = co_await identify();
        break;
    case C::Settings:
        code = co_await settings();
        break;
    case C::Set:
        code = co_await set();
        break;
    case C::Upload:
        code = co_await upload();
        break;
    case C::PresetSave:
        code = co_await presetSave();
        break;
    case C::PresetLoad:
        code = co_await presetLoad();
        break;
    case C::IrLoad:
        code = co_await irLoad();
        break;
    case C::EepromRead:
        code = co_await eepromRead();
        break;
    case C::EepromErase:
        code = co_await eepromErase();
        break;
    case C::Flash:
        code = co_await flash();
        break;
    case C::Ports:
    case C::Catalogue:
        break;
    }
    co_return code;
}

// --- how it went ---------------------------------------------------------

QString CommandRunner::withoutWindowAdvice(const QString &text)
{
    // The lookbehind splits after ".", "!" or "?" and keeps the mark with its sentence.
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+"));
    // Sentences naming the window's buttons or telling the user to click are left out, since they
    // do not apply on the command line.
    static const QStringList windowWords = { QStringLiteral("Scan and Link"), QStringLiteral("Get FX Stored on Pedal"),
        QStringLiteral("Upgrade Firmware"), QStringLiteral("Load IR"), QStringLiteral("Upgrade Mode"),
        QStringLiteral("click"), QStringLiteral("Click"), QStringLiteral("UPLOAD SELECTED EFFECT") };
    QStringList kept;
    // Example: "Port busy. Click Scan and Link to retry." gives "Port busy."
    const QStringList sentences = Console::oneLine(text).split(sentenceEnd, Qt::SkipEmptyParts);
    for (const QString &sentence : sentences) {
        bool advice = false;
        for (const QString &word : windowWords)
            advice = advice || sentence.contains(word);
        if (!advice)
            kept << sentence;
    }
    // When every sentence was advice, the whole text is kept on one line, so a non-empty text
    // never comes back empty.
    return kept.isEmpty() ? Console::oneLine(text) : kept.join(QLatin1Char(' '));
}

// Goes from the newest dialog text back to the oldest and takes the first that is neither consumed
// nor starts with a consumed prefix. It consumes that text, so printNotes does not print the
// reason a second time.
QString CommandRunner::lastMessage()
{
    const QStringList shown = m_dialogs.shown();
    for (qsizetype i = shown.size() - 1; i >= 0; --i) {
        if (m_consumed.contains(shown.at(i)))
            continue;
        bool consumed = false;
        for (const QString &prefix : std::as_const(m_consumedPrefixes))
            consumed = consumed || shown.at(i).startsWith(prefix);
        if (consumed)
            continue;
        consume(shown.at(i));
        return withoutWindowAdvice(shown.at(i));
    }
    return QString();
}

// Prints the dialog texts in the order they were shown, then marks each as consumed, so a second
// call prints nothing already printed. Texts matching a consumed prefix are marked but not
// printed.
void CommandRunner::printNotes()
{
    for (const QString &text : m_dialogs.shown()) {
        if (m_consumed.contains(text))
            continue;
        bool consumed = false;
        for (const QString &prefix : std::as_const(m_consumedPrefixes))
            consumed = consumed || text.startsWith(prefix);
        if (!consumed)
            m_console.note(withoutWindowAdvice(text));
        m_consumed << text;
    }
}

// Returns the code it is given, so callers can write co_return fail(...). The notes come before
// the reason.
int CommandRunner::fail(int code, const QString &reason)
{
    m_console.endProgress();
    printNotes();
    m_console.failure(reason);
    return code;
}

// Same ending as fail without a reason, giving ExitCode::Ok.
int CommandRunner::done()
{
    m_console.endProgress();
    printNotes();
    return ExitCode::Ok;
}

// Banks 0, 1 and 2 give I, II and III; any other number gives an empty string.
QString CommandRunner::bankName(int bank)
{
    static const QStringList names = { QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III") };
    return names.value(bank);
}

// A bank of 0 or more means the command targets an FX bank; anything else means the current
// effect.
QString CommandRunner::uploadTarget() const
{
    return m_request.bank >= 0 ? QStringLiteral("the effect in FX bank %1").arg(bankName(m_request.bank))
                               : QStringLiteral("the pedal's current effect");
}

// --- linking -------------------------------------------------------------

QCoro::Task<int> CommandRunner::linkPedal()
{
    // Checks in order: the port opened, then the pedal answered with its effect.
    co_await m_core.link().scanAndLink();
    UsbSerialTransport &transport = m_core.transport();
    if (!transport.isOpen()) {
        const QString problem = transport.openProblem();
        // The problem becomes the failure reason, so it is consumed to keep printNotes from
        // printing it as well.
        if (!problem.isEmpty())
            consume(problem);
        co_return fail(ExitCode::NoDevice,
            problem.isEmpty() ? QStringLiteral("the pedal's port could not be opened") : withoutWindowAdvice(problem));
    }
    // m_linkHint is empty unless flash has set it, so only flash adds the --bootloader advice.
    if (!m_answered) {
        const QString reason = lastMessage();
        co_return fail(ExitCode::Refused,
            (reason.isEmpty() ? QStringLiteral("the pedal did not say which effect it holds") : reason) + m_linkHint);
    }
    co_return ExitCode::Ok;
}

// Adds the firmware check to linkPedal. A pedal with firmware 3 and a required 4 is refused, and
// the editor's own upgrade message is consumed so only this reason prints.
QCoro::Task<int> CommandRunner::linkCurrentPedal()
{
    const int linked = co_await linkPedal();
    if (linked != ExitCode::Ok)
        co_return linked;
    const quint32 required = m_core.state().requiredFirmwareVersion();
    if (m_firmware < required) {
        consumePrefix(QStringLiteral("A firmware upgrade is required."));
        co_return fail(ExitCode::Refused,
            QStringLiteral("the pedal runs firmware %1 and needs firmware %2: update it "
                           "with strellx flash --yes")
                .arg(m_firmware)
                .arg(required));
    }
    co_return ExitCode::Ok;
}

// The no-effect case is checked first, since a pedal with no effect has no settings to read.
QCoro::Task<int> CommandRunner::linkWithSettings()
{
    const int linked = co_await linkCurrentPedal();
    if (linked != ExitCode::Ok)
        co_return linked;
    if (m_dialogs.shown().contains(NoEffectFound)) {
        consume(NoEffectFound);
        co_return fail(ExitCode::Refused, QStringLiteral("the pedal holds no effect"));
    }
    // Both the open parameter model and a non-empty settings reply are needed, since settings and
    // set read from both.
    if (!m_core.parameters().isOpen() || m_core.settings().receivedBytes().isEmpty()) {
        const QString reason = lastMessage();
        co_return fail(ExitCode::Refused,
            reason.isEmpty() ? QStringLiteral("the settings of the pedal's effect could not be read") : reason);
    }
    co_return ExitCode::Ok;
}

// Returns at once when the session is not busy, because no busyChanged(false) would come then.
// `idle` lives in the coroutine frame and the lambda holds it by reference, so the connection is
// removed before the frame ends.
QCoro::Task<> CommandRunner::waitUntilIdle()
{
    PedalSession &session = m_core.session();
    if (!session.isBusy())
        co_return;
    Completion idle;
    const QMetaObject::Connection connection = connect(&session, &PedalSession::busyChanged, this, [&idle](bool busy) {
        if (!busy)
            idle.finish();
    });
    co_await idle;
    disconnect(connection);
}

// --- identify and settings -------------------------------------------------

QCoro::Task<int> CommandRunner::identify()
{
    // Uses only linkPedal, so it also reports a pedal whose firmware is below the required
    // version.
    const int linked = co_await linkPedal();
    if (linked != ExitCode::Ok)
        co_return linked;
    if (m_dialogs.shown().contains(NoEffectFound)) {
        consume(NoEffectFound);
        m_console.result(QStringLiteral("effect: none"));
    } else {
        // An effect number the catalogue does not list prints "(not in the catalogue)" as its
        // name.
        const QString name = EffectIndex().nameOf(m_effectNumber);
        m_console.result(QStringLiteral("effect: %1").arg(m_effectNumber));
        m_console.result(
            QStringLiteral("name: %1").arg(name.isEmpty() ? QStringLiteral("(not in the catalogue)") : name));
        m_console.result(QStringLiteral("version: %1").arg(m_effectVersion));
    }
    m_console.result(QStringLiteral("firmware: %1").arg(m_firmware));
    co_return done();
}

QCoro::Task<int> CommandRunner::settings()
{
    const int linked = co_await linkWithSettings();
    if (linked != ExitCode::Ok)
        co_return linked;

    const ParameterModel &model = m_core.parameters();
    const PedalSettings &pedal = m_core.settings();
    const QList<quint8> bytes = pedal.receivedBytes();
    const int n = model.numParameters();
    // The positions in the reply depend on the parameter count n. QList::value gives 0 outside the
    // list, so only a mode byte of 1 means bank mode and anything else means preset mode.
    const bool bankMode = bytes.value(SettingsReply::modeAt(n)) == 1;
    // In bank mode the slot is a bank index: slot 0 prints as bank 1 in JSON and as "FX bank I" in
    // text. A preset number prints unchanged.
    const int slot = bytes.value(SettingsReply::bankOrPresetAt(n));
    // A negative channel prints as null in JSON and "--" in text.
    const int midi = pedal.checkedMidiChannel();
    const QList<int> values = model.parameterValues();

    // What the pedal holds, as it reported it; the positions as the window
    // shows them.
    const auto code = [&bytes](int offset) { return int(bytes.value(offset, ParameterModel::NotAssigned)); };
    QJsonArray parameters;
    for (int i = 0; i < n; ++i) {
        const Parameter *p = model.parameter(i);
        // "raw" is the model's value and "value" the control's position, as the window shows it.
        QJsonObject o { { "index", i }, { "name", p->name() }, { "kind", kindName(p->kind()) },
            { "address", hex4(p->address()) }, { "raw", values.value(i) },
            { "assignment", codeName(code(SettingsReply::assignmentsAt(n) + i), ParameterModel::AssignmentItems) },
            { "reverse", code(SettingsReply::reverseAt(n) + i) == 1 } };
        // A button has no position to report, so its value is null; switches and selectors also
        // get the text of their position.
        switch (p->kind()) {
        case Parameter::Kind::Knob:
            o.insert("value", p->position());
            break;
        case Parameter::Kind::Switch:
            o.insert("value", p->position());
            o.insert("text", p->stateText());
            break;
        case Parameter::Kind::Button:
            o.insert("value", QJsonValue::Null);
            break;
        case Parameter::Kind::Selector:
            o.insert("value", p->position());
            // A position outside the definition's list gives an empty text.
            o.insert("text", p->definition().positions.value(p->position()));
            break;
        }
        parameters.append(o);
    }
    QJsonArray readbacks;
    for (int r = 0; r < model.numReadbacks(); ++r)
        readbacks.append(QJsonObject { { "index", r }, { "name", model.readback(r)->name() },
            { "led", codeName(code(SettingsReply::ledsAt(n) + r), ParameterModel::LedItems) } });
    const int bypass = code(SettingsReply::bypassAt(n));
    const int presetChange = code(SettingsReply::presetAt(n));

    // Indented JSON, trimmed of its final newline before printing.
    if (m_request.json) {
        QJsonObject root {
            { "effect",
                QJsonObject { { "number", m_effectNumber }, { "name", m_core.state().storedEffectName() },
                    { "version", m_effectVersion } } },
            { "firmware", qint64(m_firmware) },
            { "mode", bankMode ? QStringLiteral("bank") : QStringLiteral("preset") },
            { "midiChannel", midi < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(midi) },
            { "bypass", codeName(bypass, ParameterModel::AssignmentItems) },
            { "presetChange", codeName(presetChange, ParameterModel::AssignmentItems) },
            { "parameters", parameters },
            { "readbacks", readbacks },
        };
        // A bank prints 1-based and a preset as reported.
        if (bankMode)
            root.insert("bank", slot + 1);
        else
            root.insert("preset", slot);
        m_console.result(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)).trimmed());
        co_return done();
    }

    m_console.result(QStringLiteral("effect: %1 %2 v%3")
                         .arg(m_effectNumber)
                         .arg(m_core.state().storedEffectName())
                         .arg(m_effectVersion));
    m_console.result(QStringLiteral("firmware: %1").arg(m_firmware));
    m_console.result(bankMode ? QStringLiteral("mode: FX bank %1").arg(bankName(slot))
                              : QStringLiteral("mode: preset %1").arg(slot));
    m_console.result(QStringLiteral("MIDI channel: %1")
                         .arg(midi < 0 ? QStringLiteral("--") : PedalSettings::midiChannelCaption(midi)));
    m_console.result(QStringLiteral("bypass: %1").arg(codeText(bypass, ParameterModel::AssignmentItems)));
    m_console.result(QStringLiteral("%1: %2")
                         .arg(bankMode ? QStringLiteral("bank select") : QStringLiteral("preset change"))
                         .arg(codeText(presetChange, ParameterModel::AssignmentItems)));
    // The header's columns match the field widths below: address and two spaces, then kind in 10,
    // value in 17, assignment in 8 and reverse in 9, each left-aligned.
    m_console.result(QStringLiteral("ADDR  KIND      VALUE            ASSIGN  REVERSE  NAME"));
    for (const QJsonValue &value : std::as_const(parameters)) {
        const QJsonObject o = value.toObject();
        // The table is built from the same JSON objects, so both output forms show the same
        // values.
        QString shown = o.value("value").isNull() ? QStringLiteral("-") : QString::number(o.value("value").toInt());
        if (o.contains("text"))
            shown += QStringLiteral(" (%1)").arg(o.value("text").toString());
        m_console.result(
            QStringLiteral("%1  %2%3%4%5%6")
                .arg(o.value("address").toString())
                .arg(o.value("kind").toString(), -10)
                .arg(shown, -17)
                .arg(o.value("assignment").isNull() ? QStringLiteral("--") : o.value("assignment").toString(), -8)
                .arg(o.value("reverse").toBool() ? QStringLiteral("on") : QStringLiteral("off"), -9)
                .arg(o.value("name").toString()));
    }
    for (const QJsonValue &value : std::as_const(readbacks)) {
        const QJsonObject o = value.toObject();
        m_console.result(QStringLiteral("readback %1 LED: %2")
                             .arg(o.value("name").toString(),
                                 o.value("led").isNull() ? QStringLiteral("--") : o.value("led").toString()));
    }
    co_return done();
}

// --- one parameter -----------------------------------------------------------

QCoro::Task<int> CommandRunner::set()
{
    const int linked = co_await linkWithSettings();
    if (linked != ExitCode::Ok)
        co_return linked;

    ParameterModel &model = m_core.parameters();
    // Stays -1 when no parameter has the address. If two share an address, the last one wins.
    // `known` lists "ADDR name" pairs for the error.
    int index = -1;
    QStringList known;
    for (int i = 0; i < model.numParameters(); ++i) {
        known << QStringLiteral("%1 %2").arg(hex4(model.parameter(i)->address()), model.parameter(i)->name());
        if (model.parameter(i)->address() == m_request.address)
            index = i;
    }
    const QString effect = m_core.state().storedEffectName();
    if (index < 0)
        co_return fail(ExitCode::Usage,
            QStringLiteral("%1 has no parameter at address %2; its parameters are %3")
                .arg(effect, hex4(m_request.address), known.join(QStringLiteral(", "))));

    const Parameter *p = model.parameter(index);
    // toInt reads base 10, so "0x10" is not a number and is matched as text only.
    const QString typed = m_request.value.trimmed();
    bool isNumber = false;
    const int number = typed.toInt(&isNumber);
    int value = -1;
    QString expected;
    switch (p->kind()) {
    // Knobs take 0 to 1023 inclusive; 1024 is refused.
    case Parameter::Kind::Knob:
        expected = QStringLiteral("a knob position from 0 to 1023");
        if (isNumber && number >= 0 && number <= 1023)
            value = number;
        break;
    case Parameter::Kind::Switch:
    // Besides 0/1 and off/on, the definition's own texts are accepted, but only when they differ.
    // With off "Low" and on "High", "high" gives 1.
    case Parameter::Kind::Button: {
        const QString off = p->definition().offText;
        const QString on = p->definition().onText;
        expected = QStringLiteral("0 or 1 (off or on)");
        if ((isNumber && number == 0) || typed.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0
            || (!off.isEmpty() && typed.compare(off, Qt::CaseInsensitive) == 0 && off != on))
            value = 0;
        else if ((isNumber && number == 1) || typed.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0
            || (!on.isEmpty() && typed.compare(on, Qt::CaseInsensitive) == 0 && off != on))
            value = 1;
        break;
    }
    // A number in range is taken first; otherwise the first position whose non-empty name matches
    // without regard to case. With positions A, B, C: "2" gives 2, "b" gives 1 and "3" is refused.
    case Parameter::Kind::Selector: {
        const QStringList positions = p->definition().positions;
        expected = QStringLiteral("a position from 0 to %1 (%2)")
                       .arg(positions.size() - 1)
                       .arg(positions.join(QStringLiteral(", ")));
        if (isNumber && number >= 0 && number < positions.size())
            value = number;
        for (int k = 0; k < positions.size() && value < 0; ++k) {
            if (!positions.at(k).isEmpty() && positions.at(k).compare(typed, Qt::CaseInsensitive) == 0)
                value = k;
        }
        break;
    }
    }
    if (value < 0)
        co_return fail(ExitCode::Usage,
            QStringLiteral("%1 %2 (%3) takes %4, not \"%5\"")
                .arg(kindName(p->kind()), p->name(), hex4(p->address()), expected, typed));

    // The position before the change tells afterwards whether anything moved.
    const int before = p->position();
    switch (p->kind()) {
    case Parameter::Kind::Knob:
        model.setKnob(index, value);
        break;
    case Parameter::Kind::Switch:
        model.setSwitch(index, value == 1);
        break;
    case Parameter::Kind::Button:
        model.setButton(index, value == 1);
        break;
    case Parameter::Kind::Selector:
        model.setSelector(index, value);
        break;
    }
    // A control sends only what changes, as in the window.
    if (p->kind() != Parameter::Kind::Button && p->position() == before)
        m_console.note(QStringLiteral("%1 is at %2 already: nothing sent").arg(p->name()).arg(value));
    // Waits until the session is idle, so the change has gone to the pedal before the result
    // prints.
    co_await waitUntilIdle();
    // Prints the number chosen, not the position's text.
    m_console.result(QStringLiteral("%1 %2: %3").arg(hex4(p->address()), p->name()).arg(value));
    co_return done();
}

// --- uploads -----------------------------------------------------------------

int CommandRunner::selectEffect(int category, int row, const QString &name)
{
    // The mode is set before the effect is chosen: bank mode with the requested bank, or preset
    // mode. The impulse-response help shown on clicking that category is consumed. Success is
    // judged by the selected name matching, so a click that selected nothing fails.
    PedalSettings &pedal = m_core.settings();
    if (m_request.bank >= 0) {
        pedal.setBankMode();
        pedal.setBank(m_request.bank);
    } else {
        pedal.setPresetMode();
    }
    consumePrefix(ImpulseResponseHelp);
    m_core.browser().clickCategory(category);
    m_core.browser().clickEffect(row);
    if (m_core.state().selectedEffectName() != name) {
        const QString reason = lastMessage();
        return fail(ExitCode::Usage, reason.isEmpty() ? QStringLiteral("%1 cannot be chosen").arg(name) : reason);
    }
    return ExitCode::Ok;
}

QCoro::Task<int> CommandRunner::uploadSelected(const QString &name, int bytes)
{
    UploadController &uploader = m_core.upload();
    // Connected before upload starts, so a final status text set while the upload runs is not
    // missed.
    Completion answered;
    const QMetaObject::Connection connection
        = connect(&m_core.statusLine(), &StatusLine::textChanged, this, [&answered](const QString &text) {
              if (text == UploadComplete || text == UploadNotConfirmed)
                  answered.finish();
          });
    co_await uploader.upload();
    // When the upload neither awaits the pedal's confirmation nor has already ended, nothing went
    // out.
    if (!uploader.isAwaitingConfirmation() && !answered.isFinished()) {
        disconnect(connection);
        const QString reason = lastMessage();
        co_return fail(ExitCode::Refused, reason.isEmpty() ? QStringLiteral("nothing was uploaded") : reason);
    }

    // The bar follows the image's time on the wire; the pedal's
    // confirmation ends it.
    Clock &clock = m_core.clock();
    const qint64 startMs = clock.nowMs();
    // The one added millisecond keeps the bar's maximum above zero for a zero-byte image.
    const int wireMs = int(qint64(bytes) * BitsPerByte * 1000 / Baud) + 1;
    // Ticks every 100 ms and lives on the coroutine frame; it is stopped after the wait.
    QTimer ticker;
    ticker.setInterval(100);
    connect(&ticker, &QTimer::timeout, this, [this, &clock, startMs, wireMs] {
        // Capped at wireMs - 1, so the bar never shows full before the pedal confirms.
        m_console.progress(QStringLiteral("Uploading"), int(qMin<qint64>(clock.nowMs() - startMs, wireMs - 1)), wireMs);
    });
    m_console.progress(QStringLiteral("Uploading"), 0, wireMs);
    ticker.start();
    // Either status text ends the wait; only the completion text counts as success below.
    co_await answered;
    ticker.stop();
    disconnect(connection);
    m_console.endProgress();

    if (m_core.statusLine().text() != UploadComplete) {
        const QString reason = lastMessage();
        co_return fail(
            ExitCode::Refused, reason.isEmpty() ? QStringLiteral("the pedal did not confirm the upload") : reason);
    }
    m_console.result(m_request.bank >= 0
            ? QStringLiteral("uploaded %1 into FX bank %2").arg(name, bankName(m_request.bank))
            : QStringLiteral("uploaded %1 as the current effect").arg(name));
    co_return done();
}

QCoro::Task<int> CommandRunner::upload()
{
    const EffectIndex index;
    // When the effect is not found but the request is a number the index has a name for, the
    // effect exists but sits in no category the browser can click.
    const std::optional<EffectIndex::Entry> entry = index.find(m_request.effect);
    if (!entry) {
        bool isNumber = false;
        const QString listed = index.nameOf(m_request.effect.toInt(&isNumber));
        if (isNumber && !listed.isEmpty())
            co_return fail(ExitCode::Usage,
                QStringLiteral("effect %1 (%2) is in no category of the catalogue and cannot "
                               "be uploaded")
                    .arg(m_request.effect, listed));
        co_return fail(ExitCode::Usage,
            QStringLiteral("no effect \"%1\" in the catalogue (see strellx catalogue)").arg(m_request.effect));
    }
    // Impulse-response effects need a WAV file, so they are sent to ir load instead.
    if (entry->category == categoryIndex(ImpulseResponseCategory))
        co_return fail(ExitCode::Usage,
            QStringLiteral("%1 takes an impulse response: upload it with strellx ir load "
                           "WAV --effect \"%1\"")
                .arg(entry->name));
    // A negative size means the catalogue could not give one; its last dialog text is the reason.
    const int size = m_core.catalogue().get_effect_size(entry->name);
    if (size < 0)
        co_return fail(ExitCode::Refused, lastMessage());
    // The size limit applies only to an upload into an FX bank.
    if (m_request.bank >= 0 && Catalogue::exceedsBankLimit(size))
        co_return fail(ExitCode::Usage,
            QStringLiteral("%1 (%2 bytes) is too large for an FX bank, which takes %3 "
                           "bytes at most")
                .arg(entry->name)
                .arg(size)
                .arg(Catalogue::bankSizeLimit));
    // Every argument check, including --yes, comes before linking, so a refused command never
    // touches the pedal.
    if (!m_request.yes)
        co_return fail(ExitCode::Usage,
            QStringLiteral("upload would replace %1 and its settings with %2; add --yes "
                           "to go ahead")
                .arg(uploadTarget(), entry->name));

    // The current effect's settings are not needed to replace it, so linkWithSettings is not used.
    const int linked = co_await linkCurrentPedal();
    if (linked != ExitCode::Ok)
        co_return linked;
    const int selected = selectEffect(entry->category, entry->row, entry->name);
    if (selected != ExitCode::Ok)
        co_return selected;
    co_return co_await uploadSelected(entry->name, size);
}

QCoro::Task<int> CommandRunner::irLoad()
{
    const QString path = QFileInfo(m_request.file).absoluteFilePath();
    const QString refused = BoundedFile::checkRegularFile(path);
    if (!refused.isEmpty())
        co_return fail(ExitCode::Usage, refused);

    QString effect;
    int samplesWanted = 0;
    // Without --effect, the WAV is read with the largest sample count any impulse-response effect
    // takes; with rules taking 1024 and 2048 samples that is 2048. With --effect, that effect's
    // count is used.
    for (const QString &name : IrMerge::irEffectNames()) {
        samplesWanted = qMax(samplesWanted, IrMerge::ruleFor(name)->samplesTaken);
        if (!m_request.effect.isEmpty() && normalised(name) == normalised(m_request.effect))
            effect = name;
    }
    const QString irEffects = IrMerge::irEffectNames().join(QStringLiteral(", "));
    if (!m_request.effect.isEmpty() && effect.isEmpty())
        co_return fail(ExitCode::Usage,
            QStringLiteral("\"%1\" takes no impulse response; these do: %2").arg(m_request.effect, irEffects));
    if (!effect.isEmpty())
        samplesWanted = IrMerge::ruleFor(effect)->samplesTaken;
    // The file is checked before linking; the core reads it again itself through the file answer
    // below.
    const WavInfo wav = WavReader::readFile(path, samplesWanted);
    if (!wav.ok())
        co_return fail(ExitCode::Usage, QStringLiteral("%1: %2").arg(path, wav.error));
    if (!m_request.yes)
        co_return fail(ExitCode::Usage,
            QStringLiteral("ir load would replace %1 and its settings with %2; add --yes "
                           "to go ahead")
                .arg(uploadTarget(), effect.isEmpty() ? QStringLiteral("an impulse-response effect") : effect));

    const int linked = co_await linkCurrentPedal();
    if (linked != ExitCode::Ok)
        co_return linked;
    // Without --effect, the pedal's stored effect must take an impulse response.
    if (effect.isEmpty()) {
        const QString stored = m_core.state().storedEffectName();
        if (!IrMerge::ruleFor(stored))
            co_return fail(ExitCode::Usage,
                QStringLiteral("the pedal holds %1, which takes no impulse response: "
                               "choose one with --effect (%2)")
                    .arg(stored.isEmpty() ? QStringLiteral("no effect") : stored, irEffects));
        effect = stored;
    }
    const std::optional<EffectIndex::Entry> entry = EffectIndex().find(effect);
    const int size = m_core.catalogue().get_effect_size(effect);
    if (!entry || size < 0)
        co_return fail(ExitCode::Refused, QStringLiteral("%1 is not in the catalogue").arg(effect));
    if (m_request.bank >= 0 && Catalogue::exceedsBankLimit(size))
        co_return fail(ExitCode::Usage,
            QStringLiteral("%1 (%2 bytes) is too large for an FX bank, which takes %3 "
                           "bytes at most")
                .arg(effect)
                .arg(size)
                .arg(Catalogue::bankSizeLimit));
    const int selected = selectEffect(entry->category, entry->row, effect);
    if (selected != ExitCode::Ok)
        co_return selected;

    // The core's file prompt gets this path as its answer.
    m_dialogs.setFileAnswer(path);
    m_core.impulseResponses().loadImpulseResponse();
    // An empty image for the effect means the core did not load the impulse response.
    if (m_core.impulseResponses().imageFor(effect).isEmpty()) {
        const QString reason = lastMessage();
        co_return fail(
            ExitCode::Usage, reason.isEmpty() ? QStringLiteral("the impulse response was not loaded") : reason);
    }
    co_return co_await uploadSelected(effect, size);
}

// --- presets -----------------------------------------------------------------

QCoro::Task<int> CommandRunner::presetSave()
{
    // A relative name such as "live" becomes "live.txt" in the current folder.
    QString path = QFileInfo(m_request.file).absoluteFilePath();
    // The editor's save adds the extension the same way.
    if (!path.endsWith(QLatin1String(".txt")))
        path += QStringLiteral(".txt");
    const QString unwritable = cannotWrite(path);
    if (!unwritable.isEmpty())
        co_return fail(ExitCode::Usage, unwritable);
    // The exists check comes after the extension is added, so it looks at the file really written.
    if (QFileInfo::exists(path) && !m_request.yes)
        co_return fail(ExitCode::Usage, QStringLiteral("%1 exists; add --yes to replace it").arg(path));

    const int linked = co_await linkWithSettings();
    if (linked != ExitCode::Ok)
        co_return linked;
    m_dialogs.setFileAnswer(path);
    const bool saved = co_await m_core.presets().save();
    if (!saved) {
        const QString reason = lastMessage();
        co_return fail(ExitCode::Refused, reason.isEmpty() ? QStringLiteral("nothing was saved") : reason);
    }
    // The editor's success message is consumed, since the path is printed as the result.
    consume(QStringLiteral("File saved successfully: ") + path);
    m_console.result(path);
    co_return done();
}

QCoro::Task<int> CommandRunner::presetLoad()
{
    const QString path = QFileInfo(m_request.file).absoluteFilePath();
    // The file is read within the preset size limit and its header checked before linking, so a
    // bad file never touches the pedal.
    const BoundedFile::Contents contents = BoundedFile::read(path, PresetStore::FileSizeLimit);
    if (!contents.ok())
        co_return fail(ExitCode::Usage, contents.error);
    const PresetFile::HeaderResult head = PresetFile::parseHeader(contents.bytes);
    if (!head.ok())
        co_return fail(ExitCode::Usage, QStringLiteral("%1 is no preset file: %2").arg(path, head.error));

    const int linked = co_await linkWithSettings();
    if (linked != ExitCode::Ok)
        co_return linked;
    m_dialogs.setFileAnswer(path);
    const bool loaded = co_await m_core.presets().load();
    // Consumed whether or not the load worked, so a success message never prints as a note.
    consume(QStringLiteral("File loaded successfully: ") + path);
    if (!loaded) {
        // A file for another effect is the pedal's matter; a file that does
        // not read is the caller's.
        const RunState &s = m_core.state();
        const PresetFile::Header &h = *head.header;
        // Effect number, version and parameter count must all match for the file to count as one
        // for this effect.
        const bool forThisEffect = h.effectNumber == s.storedEffectNumber()
            && h.effectVersion == s.storedEffectVersion() && h.numParameters == m_core.parameters().numParameters();
        const QString reason = lastMessage();
        co_return fail(forThisEffect ? ExitCode::Usage : ExitCode::Refused,
            reason.isEmpty() ? QStringLiteral("nothing was loaded") : reason);
    }
    // Waits until the loaded values have gone to the pedal before reporting.
    co_await waitUntilIdle();
    m_console.result(QStringLiteral("loaded %1 into %2").arg(path, m_core.state().storedEffectName()));
    co_return done();
}

// --- EEPROM --------------------------------------------------------------------

QCoro::Task<int> CommandRunner::eepromRead()
{
    const QString path = QFileInfo(m_request.file).absoluteFilePath();
    const QString unwritable = cannotWrite(path);
    if (!unwritable.isEmpty())
        co_return fail(ExitCode::Usage, unwritable);
    if (QFileInfo::exists(path) && !m_request.yes)
        co_return fail(ExitCode::Usage, QStringLiteral("%1 exists; add --yes to replace it").arg(path));

    const int linked = co_await linkPedal();
    if (linked != ExitCode::Ok)
        co_return linked;
    // readEeprom has already printed its failure, so only the code is returned.
    const std::optional<QByteArray> content = co_await readEeprom();
    if (!content)
        co_return ExitCode::Refused;

    QString error;
    if (!SettingsFolder::writeFile(path, eepromContentText(*content).toLatin1(), &error))
        co_return fail(ExitCode::Usage, QStringLiteral("cannot write %1: %2").arg(path, error));
    // A dump where every byte is FF is written as usual and noted as erased.
    if (bytesOtherThanFF(*content) == 0)
        m_console.note(QStringLiteral("EEPROM %1 is erased: every byte is FF").arg(m_request.eepromAddress));
    m_console.result(path);
    co_return done();
}

// Holds one session exchange for the read and ends it before checking the status, so the line is
// free again on both outcomes. A failure is reported here and given as nullopt.
QCoro::Task<std::optional<QByteArray>> CommandRunner::readEeprom()
{
    EepromTools &eeprom = m_core.eeprom();
    Exchange exchange = co_await m_core.session().begin();
    if (!exchange) {
        fail(ExitCode::Refused, QStringLiteral("the pedal's line was closed"));
        co_return std::nullopt;
    }
    const QMetaObject::Connection connection = connect(&eeprom, &EepromTools::contentProgress, this,
        [this](int received, int total) { m_console.progress(QStringLiteral("Reading"), received, total); });
    // The bar starts at the full dump size before the first progress signal comes.
    m_console.progress(QStringLiteral("Reading"), 0, PedalEventReader::EepromDumpSize);
    const EepromTools::Content content = co_await eeprom.readContent(exchange, m_request.eepromAddress);
    disconnect(connection);
    exchange.end();
    m_console.endProgress();
    // A partial read reports how many bytes came.
    if (content.status != WaitStatus::Ok) {
        fail(ExitCode::Refused,
            content.bytes.isEmpty() ? QStringLiteral("the pedal sent nothing of EEPROM %1").arg(m_request.eepromAddress)
                                    : QStringLiteral("the pedal sent %1 of the 16384 bytes of EEPROM %2")
                                          .arg(content.bytes.size())
                                          .arg(m_request.eepromAddress));
        co_return std::nullopt;
    }
    co_return content.bytes;
}

QCoro::Task<int> CommandRunner::eepromErase()
{
    const QString address = m_request.eepromAddress;
    // Confirmation is checked before linking, so nothing is erased without --yes.
    if (!m_request.yes)
        co_return fail(ExitCode::Usage,
            QStringLiteral("eeprom erase would erase EEPROM %1 (%2); add --yes to go "
                           "ahead")
                .arg(address, eepromRole(address)));
    const int linked = co_await linkPedal();
    if (linked != ExitCode::Ok)
        co_return linked;
    {
        Exchange exchange = co_await m_core.session().begin();
        if (!exchange)
            co_return fail(ExitCode::Refused, QStringLiteral("the pedal's line was closed"));
        const WaitStatus erased = co_await m_core.eeprom().erase(exchange, address);
        // Only an abort fails here; any other status goes on to the read-back, which decides.
        if (isAbort(erased))
            co_return fail(ExitCode::Refused, QStringLiteral("the pedal went away"));
    }
    // Read back, as Erase Settings does, to see that it took.
    const std::optional<QByteArray> content = co_await readEeprom();
    if (!content)
        co_return ExitCode::Refused;
    // Any byte other than FF after the erase counts as not erased, and the count is reported.
    const int left = bytesOtherThanFF(*content);
    if (left > 0)
        co_return fail(ExitCode::Refused,
            QStringLiteral("EEPROM %1 was not erased: %2 of its bytes are not FF").arg(address).arg(left));
    m_console.result(QStringLiteral("EEPROM %1 erased").arg(address));
    co_return done();
}

// --- firmware ----------------------------------------------------------------------

QCoro::Task<int> CommandRunner::flash()
{
    QByteArray image;
    QString name = m_request.firmware;
    // A given file is read up to FirmwareFileLimit, checked as a firmware image and named by its
    // file name; otherwise the named firmware is loaded from the resources.
    if (!m_request.file.isEmpty()) {
        const QString path = QFileInfo(m_request.file).absoluteFilePath();
        const BoundedFile::Contents contents = BoundedFile::read(path, FirmwareFileLimit);
        if (!contents.ok())
            co_return fail(ExitCode::Usage, contents.error);
        const FirmwareImage checked(contents.bytes);
        if (!checked.isValid())
            co_return fail(ExitCode::Usage, QStringLiteral("%1: %2").arg(path, checked.errorText()));
        image = contents.bytes;
        name = QFileInfo(path).fileName();
    } else {
        QString error;
        const std::optional<QByteArray> resource = ResourceStore::load(name, &error);
        if (!resource)
            co_return fail(ExitCode::Usage, error);
        image = *resource;
    }
    if (!m_request.yes)
        co_return fail(ExitCode::Usage,
            QStringLiteral("flash would replace the pedal's firmware with %1 (%2 bytes, "
                           "firmware %3); add --yes to go ahead")
                .arg(name)
                .arg(image.size())
                .arg(m_request.firmwareNumber));

    RunState &state = m_core.state();
    // linkPedal is not used on this path, since it fails when no effect answer comes. The upgrade
    // mode is armed before Scan and Link.
    if (m_request.bootloader) {
        // The pedal waits in its bootloader: Scan and Link with the upgrade
        // mode armed checks that it answers.
        m_core.bootloaderEntry().setModeChecked(true);
        state.setFirmwareUpgradeMode(true);
        co_await m_core.link().scanAndLink();
        if (!m_core.transport().isOpen()) {
            const QString problem = m_core.transport().openProblem();
            consume(problem);
            co_return fail(ExitCode::NoDevice,
                problem.isEmpty() ? QStringLiteral("the pedal's port could not be opened")
                                  : withoutWindowAdvice(problem));
        }
    } else {
        // Set before linkPedal, so a pedal that gives no effect answer gets advice about
        // --bootloader in the failure.
        m_linkHint = QStringLiteral(" A pedal in its bootloader (B2 held at power-up, or a flash that did not "
                                    "finish) is flashed with --bootloader.");
        const int linked = co_await linkPedal();
        if (linked != ExitCode::Ok)
            co_return linked;
        // Flashing is what the editor asks for.
        consumePrefix(QStringLiteral("A firmware upgrade is required."));
        m_console.note(QStringLiteral("entering the bootloader: keep B2 (SAVE) pressed on the pedal"));
        // The pedal is told to enter its bootloader; the note above asks the user to hold B2.
        co_await m_core.bootloaderEntry().toggleUpgradeMode();
    }
    consumePrefix(BootloaderReady);
    // An enabled Start Firmware Upgrade action is taken as the sign that the bootloader answered.
    if (!m_core.actions().isEnabled(EditorActions::StartFirmwareUpgrade)) {
        consume(QStringLiteral("Connection to bootloader failed"));
        co_return fail(ExitCode::Refused,
            m_request.bootloader ? QStringLiteral("the bootloader did not answer")
                                 : QStringLiteral("the bootloader did not answer after the pedal was told to enter it "
                                                  "(keep B2 (SAVE) pressed while the command starts)"));
    }

    FirmwareFlasher &flasher = m_core.flasher();
    if (!m_request.file.isEmpty()) {
        // The loader hands back the checked file's bytes for any name, so the flasher never looks
        // the image up itself.
        flasher.setImageLoader([image](const QString &, QString *) { return std::optional<QByteArray>(image); });
        flasher.selectNamedFirmware(name, m_request.firmwareNumber);
    } else {
        flasher.selectFirmware(name);
    }
    // Stays false when finished never comes or reports failure.
    bool completed = false;
    const QMetaObject::Connection finishedConnection
        = connect(&flasher, &FirmwareFlasher::finished, this, [&completed](bool ok) { completed = ok; });
    const QMetaObject::Connection progressConnection = connect(
        &flasher, &FirmwareFlasher::progress, this, [this](FirmwareFlasher::Phase phase, int value, int maximum) {
            // Erase, Write and any other phase give the three labels.
            const QString label = phase == FirmwareFlasher::Phase::Erase ? QStringLiteral("Erasing")
                : phase == FirmwareFlasher::Phase::Write                 ? QStringLiteral("Writing")
                                                                         : QStringLiteral("Verifying");
            m_console.progress(label, value, maximum);
        });
    co_await flasher.upgrade();
    disconnect(finishedConnection);
    disconnect(progressConnection);
    m_console.endProgress();
    // The editor's completion message is consumed, since the result line below reports success.
    consume(QStringLiteral("Firmware Upgrade Complete, device will now restart"));

    // Checked before `completed`. A failure at the image step happened before anything was sent,
    // so the pedal keeps its firmware.
    if (flasher.failed()) {
        consume(flasher.failureText());
        const bool nothingSent = flasher.failedStep() == FirmwareFlasher::Step::Image;
        co_return fail(ExitCode::Refused,
            flasher.failureSummary()
                + (nothingSent ? QStringLiteral(". Nothing was sent to the pedal.")
                               : QStringLiteral(". The pedal stays in its bootloader: run strellx flash "
                                                "--bootloader --yes to try again.")));
    }
    // Neither failed nor finished means the upgrade stopped without a verdict.
    if (!completed) {
        const QString reason = lastMessage();
        co_return fail(ExitCode::Refused, reason.isEmpty() ? QStringLiteral("the flashing was cut short") : reason);
    }
    m_console.result(QStringLiteral("flashed %1 (%2 bytes) and verified it; the pedal starts firmware %3")
                         .arg(name)
                         .arg(image.size())
                         .arg(m_request.firmwareNumber));
    co_return done();
}

// --- without a pedal -----------------------------------------------------------------

int CommandRunner::listCatalogue(Console &console)
{
    // Needs no pedal. A heading prints each time the category changes from the entry before, so a
    // category seen again later gets its heading again. Negative numbers print as "-",
    // right-aligned in six characters.
    const EffectIndex index;
    const QStringList categories = Catalogue::categoryNames();
    int category = -1;
    for (const EffectIndex::Entry &entry : index.entries()) {
        if (entry.category != category) {
            category = entry.category;
            console.result(categories.value(category));
        }
        console.result(QStringLiteral("%1  %2")
                           .arg(entry.number < 0 ? QStringLiteral("-") : QString::number(entry.number), 6)
                           .arg(entry.name));
    }
    return ExitCode::Ok;
}
