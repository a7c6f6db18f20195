// Finding, linking and unlinking the pedal's bridge.
#include "shell/ui/TformMain.h"

#include "editor/ui/TformFXParameters.h"
#include "link/D2XXUnit.h"
#include "protocol/Communication.h"
#include "protocol/PedalCommands.h"
#include "protocol/WaitLimits.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"
#include "shell/ui/ToggleSwitch.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Fills the serial-number menu and device label from each attached bridge. deviceInfoText is the
// transport's single shared buffer, so each result is read right after its call. Each serial
// number read is appended to the menu text, while linkedSerialNumber and the label end up holding
// the last device that answered.
void TformMain::ListDevicesAtStartup()
{
    D2XXUnit &t = m_ctx.transport;
    t.GetFTDeviceCount();
    for (quint32 i = 0; i < t.deviceCount; ++i) {
        if (t.GetFTDeviceSerialNo(i) == FT_OK) {
            menuSerialNumber->setText(menuSerialNumber->text() + QString::fromLatin1(t.deviceInfoText));
            linkedSerialNumber = QString::fromLatin1(t.deviceInfoText);
        }
        if (t.GetFTDeviceDescription(i) == FT_OK) {
            // The bridge's factory description stands for our pedal.
            if (t.deviceInfoText == "FT230X Basic UART")
                lblDeviceName->setText(QStringLiteral("Strell X"));
            else
                lblDeviceName->setText(QString::fromLatin1(t.deviceInfoText));
        }
    }
}

void TformMain::menuScanClick()
{
    ScanAndLink();
}

// Counts the bridges and tells the user when there are none. Otherwise it calls Link once per
// device, each time with the serial number and label set just before. If a device's serial number
// cannot be read, linkedSerialNumber keeps its earlier value.
void TformMain::ScanAndLink()
{
    D2XXUnit &t = m_ctx.transport;
    lblDeviceName->setText(QStringLiteral("Device Name"));
    t.GetFTDeviceCount();
    const quint32 count = t.deviceCount;
    m_ctx.log.PrintLine(QStringLiteral("FT device count: %1").arg(count));
    if (count == 0) {
        m_ctx.dialogs.information(QStringLiteral("No device found"));
        lblDeviceName->setText(QStringLiteral("No device found"));
        return;
    }
    for (quint32 i = 0; i < count; ++i) {
        if (t.GetFTDeviceSerialNo(i) == FT_OK) {
            m_ctx.log.PrintLine(QStringLiteral("FT_Device_String: ") + QString::fromLatin1(t.deviceInfoText));
            linkedSerialNumber = QString::fromLatin1(t.deviceInfoText);
        }
        if (t.GetFTDeviceDescription(i) == FT_OK)
            lblDeviceName->setText(QString::fromLatin1(t.deviceInfoText));
        Link();
    }
}

// Goes on only when LinkBySerialNumber opened the bridge. In firmware-upgrade mode it enables just
// the upgrade menu and starts no polling. Otherwise it marks the pedal linked, requests its effect
// and starts Timer_USB_read.
void TformMain::Link()
{
    if (!LinkBySerialNumber())
        return;
    RunState &s = m_ctx.state;
    if (s.firmwareUpgradeMode) {
        menuFirmwareUpgradeMode->setEnabled(true);
        return;
    }
    s.pedalLinked = true;
    menuFirmwareUpgradeMode->setEnabled(true);
    btnOpenEffect->setEnabled(true);
    getEffectFromPedal();
    menuMIDI->setEnabled(true);
    menuMode->setEnabled(true);
    m_ctx.log.PrintLine(QStringLiteral("firmware upgrade mode: False"));
    Timer_USB_read->start();
}

// Opens the bridge named by linkedSerialNumber, sets its baud rate and data characteristics, and
// returns whether the open succeeded.
bool TformMain::LinkBySerialNumber()
{
    D2XXUnit &t = m_ctx.transport;
    m_ctx.log.PrintLine(QStringLiteral("serial number: ") + linkedSerialNumber);
    bool opened = false;
    if (t.Open_USB_Device_By_Serial_Number(linkedSerialNumber) == FT_OK) {
        lblDeviceName->setText(lblDeviceName->text() + QStringLiteral(" linked"));
        t.SetUsbBaudRate();
        t.SetUsbDataCharacteristics();
        // The handle is logged as eight uppercase hex digits, so 0x1a2b logs as FT_HANDLE:
        // 0x00001A2B.
        m_ctx.log.PrintLine(QStringLiteral("FT_HANDLE: 0x")
                            + QStringLiteral("%1").arg(t.deviceHandle, 8, 16, QLatin1Char('0')).toUpper());
        m_ctx.log.AppendLine(QStringLiteral("baud rate = %1").arg(t.baudRate));
        btnUpload->setEnabled(true);
        btnRequest->setEnabled(true);
        menuScan->setEnabled(false);
        menuDisconnect->setEnabled(true);
        opened = true;
    }
    // In firmware-upgrade mode the bootloader handshake follows. On success the upgrade starts at
    // once, with the request and upload buttons disabled; on failure the user is told.
    if (m_ctx.state.firmwareUpgradeMode && bootloaderHandshake()) {
        m_ctx.dialogs.information(QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade"));
        menuStartFirmwareUpgrade->setVisible(true);
        menuStartFirmwareUpgrade->setEnabled(true);
        btnRequest->setEnabled(false);
        btnUpload->setEnabled(false);
        StartFirmwareUpgrade();
    } else if (m_ctx.state.firmwareUpgradeMode) {
        m_ctx.dialogs.information(QStringLiteral("Connection to bootloader failed"));
    }
    return opened;
}

bool TformMain::bootloaderHandshake()
{
    D2XXUnit &t = m_ctx.transport;
    // Switches the line to the bootloader's settings and applies the data characteristics to the
    // open device again before the purge and the sync.
    t.SetLineSettings(D2XXUnit::LineMode::Bootloader);
    t.SetUsbDataCharacteristics();
    // Whatever the firmware sent before it restarted is not the answer.
    t.PurgeUsbReceive();
    // 7F lets the bootloader measure the line speed; it answers 79.
    m_ctx.comm.send(PedalCommands::bootloaderSync());
    const Communication::TextReply reply = m_ctx.comm.ReceiveTextReply(WaitLimits::BootloaderAckMs);
    m_ctx.log.AppendLine(QStringLiteral("received Byte: ") + QString::fromLatin1(reply.text));
    // Only a reply whose text is exactly 79 counts. An empty reply after BootloaderAckMs, or any
    // other text, fails the handshake.
    return reply.text == "79";
}

void TformMain::menuDisconnectClick()
{
    // Live mode is switched off while the device is still open. The switch is then changed with
    // its signals blocked, so its change handlers do not run.
    SendLiveMode(false);
    swLive->blockSignals(true);
    swLive->setOn(false);
    swLive->blockSignals(false);
    // If closing fails, the window keeps its linked label and enabled controls.
    if (m_ctx.transport.CloseUsbDevice() != FT_OK)
        return;
    // Drops the " linked" suffix that LinkBySerialNumber appended to the label.
    lblDeviceName->setText(lblDeviceName->text().remove(QStringLiteral(" linked")));
    menuScan->setEnabled(true);
    menuDisconnect->setEnabled(false);
    btnUpload->setEnabled(false);
    btnOpenEffect->setEnabled(false);
    btnRequest->setEnabled(false);
    btnAssign->setEnabled(false);
    menuMIDI->setEnabled(false);
    menuMode->setEnabled(false);
    btnStoreSettingsOnPedal->setEnabled(false);
    lblLive->setEnabled(false);
    stopPedalEvents();
    // The parameter window's controls are disabled only when that window exists and is shown.
    if (m_windows.fxParameters && m_windows.fxParameters->isVisible())
        m_windows.fxParameters->EnableDisableControls(false);
}
