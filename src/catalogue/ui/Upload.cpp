// The upload of the selected effect's image to the pedal, as the current
// effect (preset mode) or into one of the three FX banks.
#include "shell/ui/TformMain.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ResourceStore.h"
#include "editor/ui/TformFXParameters.h"
#include "ir/ui/TformImpulseResponse.h"
#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "protocol/PedalCommands.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"

#include <optional>

namespace {

const QString ImpulseResponseCategory = QStringLiteral("Impulse Response");

// The bank the upload goes to: the first checked radio button.
QString checkedBankCode(const TformMain &main)
{
    if (main.rdbtnBank1->isChecked())
        return PedalCommands::bankCode(0);
    if (main.rdbtnBank2->isChecked())
        return PedalCommands::bankCode(1);
    if (main.rdbtnBank3->isChecked())
        return PedalCommands::bankCode(2);
    return {};
}

// The image text of the selected effect, ready to be sent (bank code in
// place in FX Bank mode), or nullopt after telling the user why nothing can
// be sent. Only a complete image may reach the pedal: it stores whatever it
// receives and runs it.
std::optional<QString> imageToUpload(TformMain &main)
{
    AppContext &ctx = main.context();
    const RunState &s = ctx.state;
    QString image;

    if (s.currentCategory == ImpulseResponseCategory) {
        const TformImpulseResponse *ir = main.windows().impulseResponse;
        const QString merged = ir ? ir->irEffectImage : QString();
        ctx.log.PrintLine(QStringLiteral("file content size: ") + QString::number(merged.size() / 2));
        if (merged.isEmpty() || ir->irEffectName != s.selectedEffectName) {
            ctx.dialogs.information(QStringLiteral("No impulse response is loaded for ") + s.selectedEffectName
                + QStringLiteral(". Choose a WAV file with File, Load IR, then upload again."));
            return std::nullopt;
        }
        image = merged;
    } else {
        const QString resourceName = format_resource_name(s.selectedEffectName);
        ctx.log.PrintLine(QStringLiteral("resource name: ") + resourceName);
        // The catalogue reports a failed load itself; the lines it keeps then
        // belong to something else and must not be sent.
        if (!ctx.catalogue.read_file_from_stream(resourceName)) {
            ctx.dialogs.information(QStringLiteral("The image of ") + s.selectedEffectName
                + QStringLiteral(" could not be loaded. Nothing was uploaded."));
            return std::nullopt;
        }
        image = ctx.catalogue.resourceLines.value(0);
    }

    const int size = int(image.size() / 2);
    if (image.isEmpty() || !Communication::isCompleteHex(image) || size > D2XXUnit::BufferSize) {
        ctx.dialogs.information(QStringLiteral("The image of ") + s.selectedEffectName
            + QStringLiteral(" is damaged. Nothing was uploaded."));
        return std::nullopt;
    }

    if (s.bankMode) {
        const QString code = checkedBankCode(main);
        if (code.isEmpty()) {
            ctx.dialogs.information(QStringLiteral("Choose an FX bank before uploading."));
            return std::nullopt;
        }
        // A bank keeps at most 5440 bytes; the effect list refuses larger
        // effects, but an identified effect can be selected without it.
        if (Catalogue::exceedsBankLimit(size)) {
            ctx.dialogs.information(QStringLiteral("This effect is not available in Bank Mode"));
            return std::nullopt;
        }
        main.bankCode = code;
        image = code + image.mid(2);
    }
    return image;
}

} // namespace

void TformMain::btnUploadClick()
{
    RunState &s = m_ctx.state;
    D2XXUnit &t = m_ctx.transport;

    // FX Bank mode clears the selection but leaves this button enabled.
    if (s.selectedEffectName.isEmpty()) {
        m_ctx.dialogs.information(
            QStringLiteral("No effect is selected. Choose an effect in the list, then upload it."));
        return;
    }

    // The read pump must not take bytes while the image goes out.
    stopPedalEvents();
    t.PurgeUsbReceive();
    if (m_ctx.dialogs.confirm(QStringLiteral("Upload the selected effect?")) != UserDialogs::Answer::Yes) {
        Timer_USB_read->start();
        return;
    }

    const std::optional<QString> image = imageToUpload(*this);
    if (!image) {
        Timer_USB_read->start();
        return;
    }

    // The pedal plays nothing sensible while its program is replaced.
    if (m_windows.fxParameters)
        m_windows.fxParameters->bypass(true);
    m_ctx.clock.sleepMs(40);
    t.showTransportErrors = true;

    m_ctx.log.PrintLine(image->left(257));
    const int size = int(image->size() / 2);
    m_ctx.log.PrintLine(QStringLiteral("size: ") + QString::number(size));
    const PedalCommand upload = *PedalCommands::upload(Communication::Hex2String(*image));
    m_ctx.log.PrintLine(QStringLiteral("num of bytes: ") + QString::number(upload.bytes.size()));
    m_ctx.comm.send(upload);
    m_ctx.log.PrintLine(QStringLiteral("write to device"));
    lblStatus->setText(QStringLiteral("Uploading..."));
    uploadWatchdog->start();
    Timer_USB_read->start();
}

void TformMain::uploadNotConfirmed()
{
    // Without the pedal's confirmation the status would read "Uploading..."
    // for good.
    lblStatus->setText(QStringLiteral("Status: upload not confirmed"));
    m_ctx.dialogs.information(QStringLiteral(
        "The pedal did not confirm the upload. Check the connection, then upload the effect again."));
}
