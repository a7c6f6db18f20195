/*
 * Reads what the pedal holds and keeps it as a backup before an operation that overwrites it.
 * readPedal sends the stored-effect query and waits for the text answer. It then looks the effect
 * up in the catalogue, takes the parameter and readback counts from the effect's control
 * descriptor, and requests and decodes the settings block into preset data. backupBefore skips the
 * read when no pedal in its firmware is linked, swaps in the editor's stored sound before a store,
 * and hands the composed preset file to BackupStore. On any failure it asks the user whether to go
 * on. Every step runs within the caller's exchange, in that order.
 */
#include "BackupController.h"

#include "backup/BackupStore.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/UserDialogs.h"
#include "editor/ControlDescriptor.h"
#include "editor/StoredSound.h"
#include "protocol/PedalCommands.h"
#include "protocol/SettingsReply.h"
#include "protocol/StoredEffectAnswer.h"
#include "protocol/WaitLimits.h"
#include "session/PedalSession.h"
#include "session/TextReply.h"
#include "settings/PedalSettings.h"

#include <QFileInfo>

BackupController::BackupController(PedalSession &session, Catalogue &catalogue, PedalSettings &settings,
    StoredSound &sound, BackupStore &store, DiagnosticLog &log, UserDialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_catalogue(catalogue)
    , m_settings(settings)
    , m_sound(sound)
    , m_store(store)
    , m_log(log)
    , m_dialogs(dialogs)
{
}

QString BackupController::noBackupQuestion(const QString &reason, Overwrite operation)
{
    // The reason fills the first line and the operation's name the second, e.g. "Go on with "Erase
    // Settings" without a backup?".
    return QStringLiteral("No backup could be made of what the pedal holds: %1.\r\n"
                          "Go on with \"%2\" without a backup?")
        .arg(reason, overwriteName(operation));
}

PresetFile::PresetData BackupController::presetData(int effectNumber, int effectVersion, const QList<quint32> &values,
    const QList<int> &assignments, const QList<bool> &reverse, const QList<int> &leds)
{
    PresetFile::PresetData data;
    // The number is narrowed to 16 bits and the version to 8 bits, the widths the preset data
    // holds. Each value passes through PresetFile::valueField.
    data.effectNumber = quint16(effectNumber);
    data.effectVersion = quint8(effectVersion);
    for (quint32 value : values)
        data.valueFields << PresetFile::valueField(int(value));
    data.assignments = assignments;
    data.reverse = reverse;
    data.leds = leds;
    return data;
}

QCoro::Task<BackupController::Reading> BackupController::readPedal(Exchange &exchange)
{
    Reading reading;
    // Which effect: the pedal's answer to 06 00.
    const PedalCommand query = PedalCommands::storedEffectQuery();
    exchange.writeCommand(query);
    // The query's own pause must pass before the reply is read. An aborted wait means the pedal or
    // the session is gone.
    const WaitStatus paused = co_await exchange.pause(query.pauseAfterMs);
    if (isAbort(paused)) {
        reading.error = QStringLiteral("the pedal went away");
        co_return reading;
    }
    const TextReply reply = co_await receiveTextReply(exchange, m_log, false, WaitLimits::PedalReplyMs);
    if (reply.status != WaitStatus::Ok) {
        reading.error = reply.status == WaitStatus::TimedOut
            ? QStringLiteral("the pedal did not say which effect it holds")
            : QStringLiteral("the pedal could not be read");
        co_return reading;
    }
    const StoredEffectAnswer::ParseResult parsed = StoredEffectAnswer::parse(reply.text);
    if (!parsed.ok()) {
        reading.error = QStringLiteral("its answer could not be read (") + parsed.error + QLatin1Char(')');
        co_return reading;
    }
    const StoredEffectAnswer &answer = *parsed.answer;
    // An answer whose two lines are both "255" or both "0" is taken as no effect held. It is
    // reported as noEffect rather than as an error, so the operation goes on without a backup
    // file.
    if ((answer.lines[0] == "255" && answer.lines[1] == "255") || (answer.lines[0] == "0" && answer.lines[1] == "0")) {
        reading.noEffect = true;
        co_return reading;
    }
    const std::optional<QString> name = m_catalogue.effectNameForNumber(int(answer.number));
    if (!name) {
        reading.error = QStringLiteral("it holds effect number %1, which this editor does not know").arg(answer.number);
        co_return reading;
    }
    reading.effectName = *name;

    // How many parameters and readbacks: the effect's control descriptor.
    if (!m_catalogue.read_file_from_stream(format_resource_name(*name) + QStringLiteral("_ctrls"))) {
        reading.error = QStringLiteral("the controls of %1 could not be read").arg(*name);
        co_return reading;
    }
    const ControlDescriptor::ParseResult descriptor
        = ControlDescriptor::parse(m_catalogue.resourceLines.join(QLatin1Char('\n')));
    if (!descriptor.ok()) {
        reading.error = QStringLiteral("the controls of %1 could not be read").arg(*name);
        co_return reading;
    }
    const int n = descriptor.descriptor->numParameters;
    const int readbacks = descriptor.descriptor->numReadbacks;

    // Its settings: the answer to 02 N.
    const std::optional<QList<quint8>> block = co_await m_settings.readSettingsBlock(exchange, n);
    // The session and device are checked before the block, so a pedal lost during the read reports
    // "went away" rather than a missing answer.
    if (m_session.isShutDown() || m_session.transport().isDeviceLost()) {
        reading.error = QStringLiteral("the pedal went away");
        co_return reading;
    }
    if (!block) {
        reading.error = QStringLiteral("the pedal did not answer the settings request");
        co_return reading;
    }
    QList<quint32> values;
    QList<int> assignments;
    QList<bool> reverse;
    QList<int> leds;
    for (int i = 0; i < n; ++i) {
        // Each parameter takes four big-endian bytes, and its value is the field's top 19 bits:
        // bytes 00 00 20 00 give 0x2000, which shifted right by 13 is 1. Past the end of a short
        // block, QList::value yields 0 for values and reverse flags, while assignments and LEDs
        // fall back to 255.
        const quint32 field = quint32(block->value(4 * i)) << 24 | quint32(block->value(4 * i + 1)) << 16
            | quint32(block->value(4 * i + 2)) << 8 | quint32(block->value(4 * i + 3));
        values << (field >> 13);
        assignments << block->value(SettingsReply::assignmentsAt(n) + i, 255);
        reverse << (block->value(SettingsReply::reverseAt(n) + i) == 1);
    }
    for (int r = 0; r < readbacks; ++r)
        leds << block->value(SettingsReply::ledsAt(n) + r, 255);
    reading.data = presetData(int(answer.number), int(answer.version), values, assignments, reverse, leds);
    reading.ok = true;
    co_return reading;
}

QCoro::Task<bool> BackupController::backupBefore(Exchange &exchange, Overwrite operation)
{
    UsbSerialTransport &t = m_session.transport();
    // Without a pedal in its firmware there is nothing to read, and nothing
    // the operation could overwrite either. (The way into the bootloader is
    // armed before its backup, with the line still at the firmware's
    // settings.)
    const bool bootloaderLine = t.parity() != FT_PARITY_NONE
        || (m_session.state().firmwareUpgradeMode() && operation != Overwrite::FirmwareUpgrade);
    if (!t.isOpen() || t.isDeviceLost() || bootloaderLine) {
        m_log.printLine(QStringLiteral("backup: no pedal linked, nothing to keep"));
        co_return true;
    }
    m_log.printLine(
        QStringLiteral("backup before ") + overwriteName(operation) + QStringLiteral(": reading the pedal"));
    const Reading reading = co_await readPedal(exchange);
    // A pedal lost or a session shut down during the read stops the operation outright, without
    // asking the user.
    if (m_session.isShutDown() || t.isDeviceLost())
        co_return false;
    if (reading.noEffect) {
        m_log.printLine(QStringLiteral("backup: the pedal holds no effect, nothing to keep"));
        co_return true;
    }

    QString failure = reading.error;
    if (reading.ok) {
        PresetFile::PresetData data = reading.data;
        // A store replaces the stored sound, not what plays: the backup
        // keeps the stored sound when the editor knows it.
        const std::optional<Sound> stored = m_sound.stored();
        // The stored sound is used only when it belongs to the same effect and has as many values
        // and LEDs as the pedal's reading. This keeps its fields in line with the effect number
        // and version just read.
        if (operation == Overwrite::StoreSettings && stored && m_sound.effectName() == reading.effectName
            && stored->values.size() == data.valueFields.size() && stored->leds.size() == data.leds.size()) {
            data = presetData(data.effectNumber, data.effectVersion, stored->values, stored->assignments,
                stored->reverse, stored->leds);
        }
        const BackupStore::Written written
            = m_store.write(PresetFile::compose(data), reading.effectName, overwriteName(operation));
        // A skip still returns true, since the newest backup already holds these bytes.
        if (written.skipped) {
            m_log.printLine(QStringLiteral("backup: the same as the newest, ") + QFileInfo(written.path).fileName());
            co_return true;
        }
        if (!written.path.isEmpty()) {
            m_log.printLine(QStringLiteral("backup written: ") + written.path);
            co_return true;
        }
        failure = QStringLiteral("the backup file could not be written (") + written.error + QLatin1Char(')');
    }
    m_log.printLine(QStringLiteral("backup failed: ") + failure);
    const int answer
        = m_dialogs.choose(noBackupQuestion(failure, operation), { QStringLiteral("Yes"), QStringLiteral("No") }, 1);
    co_return answer == 0;
}
