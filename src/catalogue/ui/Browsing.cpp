// Category browsing and effect selection of the main window: the category
// list, the effect list it fills, the arrow keys in the effect list and the
// effect click that selects an effect and shows its parameter window.
#include "shell/ui/TformMain.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ui/tformFXInfo.h"
#include "editor/ui/TformFXParameters.h"
#include "ir/ui/TformImpulseResponse.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"
#include "shell/ui/ToggleSwitch.h"

namespace {

constexpr int ImpulseResponseCategory = 5;

const QString ImpulseResponseHelp = QStringLiteral("How to load an impulse response:\r\n"
                                                   "1) Select an IR load algorithm in Impulse Response category\r\n"
                                                   "2) Go to File and click Load IR, choose the desired WAV file\r\n"
                                                   "3) Click UPLOAD SELECTED EFFECT button\r\n"
                                                   "Works best with 48kHz sampling rate at a bitrate of 24 or 32 bit");

} // namespace

void TformMain::create_categories()
{
    const QStringList names = Catalogue::categoryNames();
    for (int c = 0; c < int(categoryItems.size()) && c < names.size(); ++c) {
        auto *item = new QListWidgetItem(names.at(c));
        categoryItems[size_t(c)] = item;
        lstCategory->addItem(item);
    }
}

void TformMain::categoryClick(int category)
{
    const QStringList names = Catalogue::categoryNames();
    if (category < 0 || category >= names.size())
        return;
    lstEffects->clear();
    // A list that cannot be loaded is reported by the catalogue; the effect
    // list is then filled from what was loaded before.
    m_ctx.catalogue.read_file_from_stream(Catalogue::categoryResourceName(category));
    get_effects_name();
    m_ctx.state.currentCategory = names.at(category);
    if (category == ImpulseResponseCategory)
        m_ctx.dialogs.information(ImpulseResponseHelp);
    else
        btnOpenEffect->setEnabled(true);
}

void TformMain::get_effects_name()
{
    // The size probe loads into the other line list, but walk a copy anyway:
    // the rows must follow the category list as it was when the walk began.
    const QStringList names = m_ctx.catalogue.resourceLines;
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, lstEffects);
        if (!m_ctx.state.bankMode)
            continue;
        // An FX bank holds at most 5440 bytes; larger effects are shown but
        // cannot be chosen.
        const int size = m_ctx.catalogue.get_effect_size(name);
        // An image that cannot be loaded (its error was shown) cannot go to a
        // bank either.
        if (size < 0 || Catalogue::exceedsBankLimit(size)) {
            if (size >= 0)
                m_ctx.log.PrintLine(QStringLiteral("size of ") + name + QStringLiteral(" exceeds 5440 bytes"));
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        }
    }
}

void TformMain::move_up_or_down(int key)
{
    if (key == Qt::Key_Up) {
        m_ctx.log.PrintLine(QStringLiteral("arrow up pressed"));
        if (lstEffects->currentRow() > 0)
            lstEffects->setCurrentRow(lstEffects->currentRow() - 1);
    } else if (key == Qt::Key_Down) {
        m_ctx.log.PrintLine(QStringLiteral("arrow down pressed"));
        if (lstEffects->currentRow() < lstEffects->count() - 1)
            lstEffects->setCurrentRow(lstEffects->currentRow() + 1);
    }
}

void TformMain::effetto_cliccato(QListWidgetItem *Item)
{
    if (!Item || Item->listWidget() != lstEffects)
        return;
    RunState &s = m_ctx.state;

    // Live mode would play every intermediate step of the new effect's
    // settings, so it goes off before anything else.
    if (swLive->isOn() && s.pedalLinked) {
        SendLiveMode(false);
        swLive->blockSignals(true);
        swLive->setOn(false);
        swLive->blockSignals(false);
    }
    lblLive->setEnabled(false);

    if (s.bankMode && !(Item->flags() & Qt::ItemIsEnabled)) {
        if (m_windows.fxParameters && m_windows.fxParameters->isVisible())
            m_windows.fxParameters->closeWindow();
        m_ctx.dialogs.information(QStringLiteral("This effect is not available in Bank Mode"));
        btnUpload->setEnabled(false);
        btnStoreSettingsOnPedal->setEnabled(false);
        return;
    }

    const int row = lstEffects->row(Item);
    if (lstEffects->currentItem() != Item)
        lstEffects->setCurrentItem(Item);
    m_ctx.log.PrintLine(QStringLiteral("efx index :") + QString::number(row));
    s.selectedEffectName = Item->text();
    m_ctx.log.PrintLine(QStringLiteral("selected effect name: ") + s.selectedEffectName);

    // A merged impulse response belongs to the effect it was built for; it
    // must never be uploaded as part of another one.
    if (TformImpulseResponse *ir = m_windows.impulseResponse;
        ir && !ir->irEffectName.isEmpty() && ir->irEffectName != s.selectedEffectName)
        ir->discard();

    if (!s.selectedEffectName.isEmpty())
        btnGetFXInfo->setEnabled(true);

    if (s.selectedEffectName == s.storedEffectName) {
        s.storedEffectSelected = true;
        btnRequest->setEnabled(true);
    } else {
        s.storedEffectSelected = false;
        btnRequest->setEnabled(false);
        btnAssign->setEnabled(false);
        btnStoreSettingsOnPedal->setEnabled(false);
    }

    showParameterWindow(s.selectedEffectName);
    // Closing the old window disables Request; the stored effect's settings
    // can still be requested.
    if (s.storedEffectSelected)
        btnRequest->setEnabled(true);

    menuLoadIR->setEnabled(s.currentCategory == QLatin1String("Impulse Response"));
    btnOpenEffect->setEnabled(true);
    btnUpload->setEnabled(true);

    if (m_windows.fxInfo && m_windows.fxInfo->isVisible())
        m_windows.fxInfo->showDescription();
}
