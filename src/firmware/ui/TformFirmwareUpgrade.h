#pragma once

#include "firmware/FlashSequence.h"
#include "shell/AppContext.h"

#include <QWidget>

class QComboBox;
class QProgressBar;
class QPushButton;
class TformMain;

// The firmware upgrade window: flashes one of the embedded firmware images
// through the microcontroller's bootloader.
class TformFirmwareUpgrade : public QWidget
{
    Q_OBJECT
public:
    TformFirmwareUpgrade(AppContext &ctx, TformMain &main, QWidget *parent = nullptr);

    void FormShow();
    void FirmwareSelect();
    void btnUpgradeFirmwareClick();

    QComboBox *cmbFirmwareChoose = nullptr;
    QPushButton *btnUpgradeFirmware = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    QString firmwareResourceName;
    int firmwareNumber = 0;

    // The protocol sequence and its working state (tests reach it to give
    // other images).
    FlashSequence &sequence() { return m_sequence; }
    bool isUpgrading() const { return m_running; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool writeAndVerify();
    void showProgress(FlashSequence::Phase phase, int value, int maximum);
    void resetProgressBar();
    void restoreAfterUpgrade();

    AppContext &m_ctx;
    TformMain &m_main;
    FlashSequence m_sequence;
    bool m_running = false;
};
