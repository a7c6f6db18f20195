#pragma once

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

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    TformMain &m_main;
};
