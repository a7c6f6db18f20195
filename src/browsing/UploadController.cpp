/*
 * Sends an effect's image to the pedal in one upload command, either as the current effect or into
 * the chosen FX bank, and tracks whether the pedal confirmed it. upload() handles the selected
 * effect after asking the user, and uploadEffect a named effect without asking. Both open an
 * exchange, stop listening and purge pending input, then call send. send builds the bytes through
 * imageToUpload, runs the optional overwrite hook, switches bypass on and pauses before the write.
 * After the write a watchdog runs. confirmed(), the watchdog's timeout or the device being lost
 * ends the wait, sets m_lastConfirmed and emits finished, which waitForConfirmation awaits.
 */
#include "UploadController.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "core/DiagnosticLog.h"
#include "core/StatusLine.h"
#include "core/UserDialogs.h"
#include "ir/ImpulseResponseLoader.h"
#include "protocol/HexText.h"
#include "protocol/PedalCommands.h"
#include "session/PedalSession.h"
#include "settings/PedalSettings.h"

#include <qcoro/qcorosignal.h>

namespace {

// Matched against the session's current category name and looked up in Catalogue::categoryNames.
const QString ImpulseResponseCategory = QStringLiteral("Impulse Response");
// The pedal plays nothing sensible while its program is replaced; it takes
// this long to go quiet after the bypass message.
constexpr int BypassSettleMs = 40;

} // namespace

UploadController::UploadController(PedalSession &session, Catalogue &catalogue, PedalSettings &settings,
    ImpulseResponseLoader &impulseResponses, DiagnosticLog &log, UserDialogs &dialogs, StatusLine &status,
    QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_catalogue(catalogue)
    , m_settings(settings)
    , m_impulseResponses(impulseResponses)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_status(status)
    , m_watchdog(session.clock(), ConfirmationLimitMs)
{
    connect(&m_watchdog, &ClockTimer::timeout, this, &UploadController::notConfirmed);
    // Unplugged, the pedal cannot confirm any more; the user is told of the
    // disconnection once, by the link, and of nothing else.
    connect(&m_session, &PedalSession::deviceLost, this, [this] {
        // Only a pending wait is ended; unlike notConfirmed, no dialog is shown here.
        if (!m_watchdog.isActive())
            return;
        m_watchdog.stop();
        m_status.setText(tr("Status: upload not confirmed"));
        m_lastConfirmed = false;
        emit finished(false);
    });
}

QString UploadController::status() const
{
    return m_status.text();
}

QCoro::Task<> UploadController::upload()
{
    const RunState &s = m_session.state();
    // FX Bank mode clears the selection but leaves the button enabled.
    if (s.selectedEffectName().isEmpty()) {
        m_dialogs.information(tr("No effect is selected. Choose an effect in the list, then upload it."));
        co_return;
    }

    // A false exchange means none could be started; nothing has been changed yet, so returning is
    // enough.
    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return;
    // Nothing the pedal sends is read while the image goes out.
    m_session.setListening(false);
    // Drops whatever the pedal sent that has not been read yet.
    exchange.purgeReceive();
    if (m_dialogs.confirm(tr("Upload the selected effect?")) != UserDialogs::Answer::Yes) {
        m_session.setListening(true);
        co_return;
    }
    // Here the impulse-response path follows the clicked category; uploadEffect decides it by
    // membership in the Impulse Response list instead.
    co_await send(exchange, s.selectedEffectName(), s.currentCategory() == ImpulseResponseCategory);
}

QCoro::Task<bool> UploadController::uploadEffect(const QString &effectName)
{
    Exchange exchange = co_await m_session.begin();
    if (!exchange)
        co_return false;
    m_session.setListening(false);
    exchange.purgeReceive();
    // Loads the Impulse Response list into the catalogue, replacing the lines it held.
    const bool impulseResponse = isImpulseResponseEffect(effectName);
    const bool sentImage = co_await send(exchange, effectName, impulseResponse);
    co_return sentImage;
}

QCoro::Task<bool> UploadController::send(Exchange &exchange, QString effectName, bool impulseResponse)
{
    // Filled by imageToUpload only in bank mode; left empty, it yields a plain upload and
    // Overwrite::Upload.
    std::optional<int> bank;
    const std::optional<QByteArray> image = imageToUpload(effectName, impulseResponse, bank);
    if (!image) {
        m_session.setListening(true);
        co_return false;
    }
    const std::optional<PedalCommand> upload = PedalCommands::upload(*image, bank);
    if (m_overwriteHook) {
        // The hook may ask the user; false abandons the upload before bypass is touched. Listening
        // is restored unless the session is shutting down.
        const bool goOn = co_await m_overwriteHook(exchange, bank ? Overwrite::UploadToBank : Overwrite::Upload);
        if (!goOn) {
            if (!m_session.isShutDown())
                m_session.setListening(true);
            co_return false;
        }
    }

    exchange.writeCommand(PedalCommands::bypass(true));
    m_settings.showBypass(true);
    const WaitStatus settled = co_await exchange.pause(BypassSettleMs);
    // An aborted pause returns before any of the image is written.
    if (isAbort(settled))
        co_return false;
    m_session.transport().setShowErrors(true);

    const QString text = upload->text();
    // Only the first 257 characters of the command text are logged.
    m_log.printLine(text.left(257));
    m_log.printLine(QStringLiteral("size: ") + QString::number(upload->bytes.size()));
    m_log.printLine(QStringLiteral("num of bytes: ") + QString::number(upload->bytes.size()));
    exchange.writeCommand(*upload);
    m_log.printLine(QStringLiteral("write to device"));
    m_status.setText(tr("Uploading..."));
    // Reset before the watchdog starts, so a waitForConfirmation during the wait awaits finished
    // instead of returning the previous result.
    m_lastConfirmed = false;
    // The confirmation must arrive within ConfirmationLimitMs (5000 ms) of the write, or
    // notConfirmed runs.
    m_watchdog.start();
    m_session.setListening(true);
    emit sent(effectName);
    co_return true;
}

QCoro::Task<bool> UploadController::waitForConfirmation()
{
    // With no wait running, this returns the outcome of the last one, which is false before any
    // upload.
    if (!m_watchdog.isActive())
        co_return m_lastConfirmed;
    // Resumes with the bool carried by the next finished emission.
    const auto result = co_await qCoro(this, &UploadController::finished);
    co_return result;
}

bool UploadController::isImpulseResponseEffect(const QString &effectName)
{
    // indexOf gives -1 when the category is absent; that and a failed list load both count as "not
    // an impulse response".
    const int category = int(Catalogue::categoryNames().indexOf(ImpulseResponseCategory));
    if (category < 0 || !m_catalogue.read_file_from_stream(Catalogue::categoryResourceName(category)))
        return false;
    return m_catalogue.resourceLines.contains(effectName);
}

std::optional<QByteArray> UploadController::imageToUpload(
    const QString &effectName, bool impulseResponse, std::optional<int> &bank)
{
    const RunState &s = m_session.state();
    QString image;
    if (impulseResponse) {
        const QString merged = m_impulseResponses.imageFor(effectName);
        // Two hex characters per byte, so the logged figure is in bytes.
        m_log.printLine(QStringLiteral("file content size: ") + QString::number(merged.size() / 2));
        if (merged.isEmpty()) {
            m_dialogs.information(tr("No impulse response is loaded for ") + effectName
                + tr(". Choose a WAV file with File, Load IR, then upload again."));
            return std::nullopt;
        }
        image = merged;
    } else {
        const QString resourceName = format_resource_name(effectName);
        m_log.printLine(QStringLiteral("resource name: ") + resourceName);
        // The catalogue reports a failed load itself; the lines it keeps then
        // belong to something else and must not be sent.
        if (!m_catalogue.read_file_from_stream(resourceName)) {
            m_dialogs.information(tr("The image of ") + effectName + tr(" could not be loaded. Nothing was uploaded."));
            return std::nullopt;
        }
        // value(0) gives an empty string when the resource has no lines, and the check below then
        // rejects it.
        image = m_catalogue.resourceLines.value(0);
    }

    // Only a complete image may reach the pedal: it stores whatever it
    // receives and runs it.
    const int size = int(image.size() / 2);
    // size counts bytes: 131072 hex characters give 65536 and pass, while 131074 give 65537 and
    // are refused.
    if (image.isEmpty() || !HexText::isComplete(image) || size > 65536) {
        m_dialogs.information(tr("The image of ") + effectName + tr(" is damaged. Nothing was uploaded."));
        return std::nullopt;
    }

    if (s.bankMode()) {
        // A negative bank means none has been chosen.
        if (m_settings.bank() < 0) {
            m_dialogs.information(tr("Choose an FX bank before uploading."));
            return std::nullopt;
        }
        // A bank keeps at most 5440 bytes; the effect list refuses larger
        // effects, but an identified effect can be selected without it.
        if (Catalogue::exceedsBankLimit(size)) {
            m_dialogs.information(tr("This effect is not available in Bank Mode"));
            return std::nullopt;
        }
        bank = m_settings.bank();
        // Set only for bank uploads, so bankCode() keeps the last bank's code after a plain
        // upload.
        m_bankCode = PedalCommands::bankCode(*bank);
    }
    // The hex text becomes the raw bytes that PedalCommands::upload wraps.
    return HexText::toBytes(image);
}

void UploadController::confirmed()
{
    // Stopping the watchdog here keeps notConfirmed from firing after a confirmed upload.
    m_status.setText(tr("Upload complete"));
    m_watchdog.stop();
    m_lastConfirmed = true;
    emit finished(true);
}

void UploadController::notConfirmed()
{
    // Without the pedal's confirmation the status would read "Uploading..."
    // for good.
    m_status.setText(tr("Status: upload not confirmed"));
    // finished is emitted before the dialog opens, so the result is already set when the user sees
    // it.
    m_lastConfirmed = false;
    emit finished(false);
    m_dialogs.information(
        tr("The pedal did not confirm the upload. Check the connection, then upload the effect again."));
}
