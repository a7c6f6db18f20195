// Bringing the pedal into its microcontroller's bootloader and opening the
// firmware upgrade window.
#include "shell/ui/TformMain.h"

#include "editor/ui/TformFXParameters.h"
#include "firmware/ui/TformFirmwareUpgrade.h"
#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "protocol/PedalCommands.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace {

const QString EnterBootloaderQuestion
    = QStringLiteral("To enter Firmware Upgrade Mode keep B2(SAVE) button on the pedal pressed while clicking YES.");
const QString BootloaderEntered
    = QStringLiteral("Connection to bootloader succeeded. Release B2(SAVE) button and go to Upgrade Firmware menu "
                     "and click Start Firmware Upgrade.");

} // namespace

void TformMain::menuFirmwareUpgradeModeClick()
{
    RunState &s = m_ctx.state;
    D2XXUnit &t = m_ctx.transport;
    stopPedalEvents();
    t.showTransportErrors = false;

    // The item is checkable, so when the menu triggers this Qt has already
    // flipped its mark; the toggle works from the mark as it was before.
    const bool wasChecked = sender() == menuFirmwareUpgradeMode ? !menuFirmwareUpgradeMode->isChecked()
                                                                : menuFirmwareUpgradeMode->isChecked();
    menuFirmwareUpgradeMode->setChecked(!wasChecked);
    s.firmwareUpgradeMode = !wasChecked;
    // Without a linked pedal the toggle only arms the mode for Scan and Link.
    if (!s.pedalLinked)
        return;

    // An earlier attempt that got no answer left the line at even parity; the
    // pedal's firmware listens without parity and would not understand us.
    if (t.parity != FT_PARITY_NONE) {
        t.SetLineSettings(D2XXUnit::LineMode::Normal);
        t.SetUsbDataCharacteristics();
    }

    if (m_windows.fxParameters)
        m_windows.fxParameters->bypass(true);

    switch (m_ctx.dialogs.confirm(EnterBootloaderQuestion)) {
    case UserDialogs::Answer::Yes:
        EnableEditorObjects(false);
        break;
    case UserDialogs::Answer::No:
        s.firmwareUpgradeMode = false;
        menuFirmwareUpgradeMode->setChecked(false);
        EnableEditorObjects(true);
        return;
    case UserDialogs::Answer::Closed:
        break;
    }

    // The pedal needs the pause after it to restart into its bootloader.
    m_ctx.comm.send(PedalCommands::enterBootloader());
    s.firmwareUpgradeMode = true;

    if (bootloaderHandshake()) {
        m_ctx.dialogs.information(BootloaderEntered);
        menuStartFirmwareUpgrade->setVisible(true);
        menuStartFirmwareUpgrade->setEnabled(true);
        btnRequest->setEnabled(false);
        btnUpload->setEnabled(false);
    } else {
        m_ctx.dialogs.information(QStringLiteral("Connection to bootloader failed"));
    }
}

void TformMain::menuStartFirmwareUpgradeClick()
{
    if (m_windows.firmwareUpgrade)
        m_windows.firmwareUpgrade->show();
}

void TformMain::chkFirmwareUpgradeModeChange()
{
    m_ctx.state.firmwareUpgradeMode = chkFirmwareUpgradeMode->isChecked();
}

void TformMain::StartFirmwareUpgrade()
{
    stopPedalEvents();
    m_ctx.transport.showTransportErrors = false;
    TformFirmwareUpgrade *window = m_windows.firmwareUpgrade;
    if (!window)
        return;
    // Directly below the main window, left edges aligned.
    const QRect frame = frameGeometry();
    window->move(frame.left(), frame.top() + frame.height());
    window->show();
}
