#pragma once

#include <QWidget>

class FirmwareFlasher;
class PedalSession;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The firmware upgrade window: the image to write ("Firmware_4"; the older
// ones are hidden), "Upgrade Firmware", and a bar for the erase, the writing
// and the verification.
class FirmwareWindow : public QWidget
{
    Q_OBJECT
public:
    FirmwareWindow(FirmwareFlasher &flasher, PedalSession &session, QWidget *parent = nullptr);

    QComboBox *imageChoice() const { return m_images; }
    QPushButton *upgradeButton() const { return m_upgrade; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QLabel *pedalFirmwareLabel() const { return m_pedalFirmware; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showProgress(int phase, int value, int maximum);
    void resetProgressBar();
    void showUsable();

    FirmwareFlasher &m_flasher;
    PedalSession &m_session;
    QComboBox *m_images = nullptr;
    QPushButton *m_upgrade = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_pedalFirmware = nullptr;
};
