#include "TformFirmwareUpgrade.h"

#include "link/Clock.h"
#include "link/D2XXUnit.h"
#include "shell/DiagnosticLog.h"
#include "shell/RunState.h"
#include "shell/UserDialogs.h"
#include "shell/ui/TformMain.h"

#include <QComboBox>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>

TformFirmwareUpgrade::TformFirmwareUpgrade(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_main(main)
    , m_sequence(ctx)
{
    setObjectName(QStringLiteral("TformFirmwareUpgrade"));
    setWindowTitle(QStringLiteral("Firmware Upgrade"));
    setWindowFlag(Qt::Window);
    setFixedSize(160, 144);
    cmbFirmwareChoose = new QComboBox(this);
    cmbFirmwareChoose->setObjectName(QStringLiteral("cmbFirmwareChoose"));
    cmbFirmwareChoose->setGeometry(10, 12, 140, 26);
    cmbFirmwareChoose->addItems({ QStringLiteral("Firmware_1"), QStringLiteral("Firmware_2"),
        QStringLiteral("Firmware_3"), QStringLiteral("Firmware_4") });
    // Only the newest image is offered; the older ones stay hidden.
    auto *view = qobject_cast<QListView *>(cmbFirmwareChoose->view());
    for (int i = 0; i < 3; ++i)
        if (view)
            view->setRowHidden(i, true);
    cmbFirmwareChoose->setCurrentIndex(-1);
    btnUpgradeFirmware = new QPushButton(QStringLiteral("Upgrade Firmware"), this);
    btnUpgradeFirmware->setObjectName(QStringLiteral("btnUpgradeFirmware"));
    btnUpgradeFirmware->setGeometry(10, 52, 140, 30);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(10, 100, 140, 20);
    ProgressBar1->setValue(0);
    connect(cmbFirmwareChoose, &QComboBox::currentIndexChanged, this, &TformFirmwareUpgrade::FirmwareSelect);
    connect(btnUpgradeFirmware, &QPushButton::clicked, this, &TformFirmwareUpgrade::btnUpgradeFirmwareClick);
    m_sequence.setProgressHandler(
        [this](FlashSequence::Phase phase, int value, int maximum) { showProgress(phase, value, maximum); });
}

void TformFirmwareUpgrade::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TformFirmwareUpgrade::FormShow()
{
    cmbFirmwareChoose->setCurrentIndex(cmbFirmwareChoose->count() - 1);
}

void TformFirmwareUpgrade::FirmwareSelect()
{
    const QString text = cmbFirmwareChoose->currentText();
    if (text.isEmpty())
        return;
    firmwareResourceName = text;
    firmwareNumber = text.right(1).toInt();
    m_ctx.log.PrintLine(QStringLiteral("Firmware Version: %1").arg(firmwareNumber));
    m_ctx.log.PrintLine(text);
}

void TformFirmwareUpgrade::btnUpgradeFirmwareClick()
{
    // The acknowledge waits keep the window alive, so a second click could
    // otherwise start a second run in the middle of the first.
    if (m_running)
        return;
    m_running = true;
    btnUpgradeFirmware->setEnabled(false);
    D2XXUnit &t = m_ctx.transport;

    m_ctx.log.PrintLine(QStringLiteral("********************FIRMWARE UPGRADE********************"));
    t.showTransportErrors = false;
    // A bridge unplugged and plugged back since the last run has forgotten
    // its line settings, and the bootloader hears only even parity.
    t.SetLineSettings(D2XXUnit::LineMode::Bootloader);
    t.SetUsbBaudRate();
    t.SetUsbDataCharacteristics();

    m_sequence.clearFailure();
    m_sequence.firmwareResourceName = firmwareResourceName;
    m_sequence.firmwareNumber = firmwareNumber;
    if (!m_sequence.LoadFirmwareImage()) {
        m_ctx.dialogs.information(m_sequence.failureText());
        resetProgressBar();
        btnUpgradeFirmware->setEnabled(true);
        m_running = false;
        return;
    }
    m_sequence.SplitFirmwareIntoChunks();

    // An FTDI bridge holds each short answer back for its latency timer
    // (16 ms by default); with three acknowledges per chunk that would
    // double the time the flashing takes.
    quint8 oldLatency = 0;
    const bool latencyKnown = t.GetUsbLatencyTimer(oldLatency) == FT_OK;
    t.SetUsbLatencyTimer(1);

    bool ok = writeAndVerify();
    if (ok) {
        m_ctx.clock.sleepMs(10);
        m_ctx.dialogs.information(QStringLiteral("Firmware Upgrade Complete, device will now restart"));
        ok = m_sequence.SendGoCommand();
    }
    if (latencyKnown)
        t.SetUsbLatencyTimer(oldLatency);

    if (!ok) {
        // The link stays with the bootloader at even parity and the window
        // stays open: the next click starts over with the erase.
        m_ctx.dialogs.information(m_sequence.failureText());
        resetProgressBar();
        btnUpgradeFirmware->setEnabled(true);
        m_running = false;
        return;
    }

    t.SetLineSettings(D2XXUnit::LineMode::Normal);
    t.SetUsbDataCharacteristics();
    restoreAfterUpgrade();
    m_running = false;
}

bool TformFirmwareUpgrade::writeAndVerify()
{
    return m_sequence.EraseFlash() && m_sequence.WriteFirmwareChunks() && m_sequence.WriteFirmwareNumber(firmwareNumber)
        && m_sequence.VerifyFlash();
}

void TformFirmwareUpgrade::showProgress(FlashSequence::Phase phase, int value, int maximum)
{
    switch (phase) {
    case FlashSequence::Phase::Erase:
        // The erase gives no measure until it is done: a busy bar until then.
        ProgressBar1->setFormat(QStringLiteral("Erasing"));
        ProgressBar1->setRange(0, maximum);
        break;
    case FlashSequence::Phase::Write:
        ProgressBar1->setFormat(QStringLiteral("Writing %p%"));
        ProgressBar1->setMaximum(maximum);
        break;
    case FlashSequence::Phase::Verify:
        ProgressBar1->setFormat(QStringLiteral("Verifying %p%"));
        ProgressBar1->setMaximum(maximum);
        break;
    }
    ProgressBar1->setValue(value);
}

void TformFirmwareUpgrade::resetProgressBar()
{
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void TformFirmwareUpgrade::restoreAfterUpgrade()
{
    btnUpgradeFirmware->setEnabled(true);
    resetProgressBar();
    hide();
    TformMain &main = m_main;
    main.menuFirmwareUpgradeMode->setChecked(false);
    main.menuStartFirmwareUpgrade->setEnabled(false);
    m_ctx.state.firmwareUpgradeMode = false;
    main.btnRequest->setEnabled(true);
    main.btnUpload->setEnabled(true);
    main.Timer_USB_read->start();
    main.menuStartFirmwareUpgrade->setVisible(false);
    main.EnableEditorObjects(true);
}
