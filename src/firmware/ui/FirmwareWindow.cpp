/*
 * Builds the fixed-size upgrade window, with an image choice, an Upgrade button, a progress bar
 * and a label showing the pedal's current firmware, and wires it to a FirmwareFlasher and a
 * PedalSession. Choosing an image passes its name to selectFirmware, and the button starts
 * upgrade. The flasher's progress, runningChanged and finished signals drive the bar and the
 * button. The session's busy signal also gates the button, so no upgrade can be started while
 * another exchange holds the line.
 */
#include "FirmwareWindow.h"

#include "firmware/FirmwareFlasher.h"
#include "session/PedalSession.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>

FirmwareWindow::FirmwareWindow(FirmwareFlasher &flasher, PedalSession &session, QWidget *parent)
    : QWidget(parent)
    , m_flasher(flasher)
    , m_session(session)
{
    setObjectName(QStringLiteral("TformFirmwareUpgrade"));
    setWindowTitle(tr("Firmware Upgrade"));
    setWindowFlag(Qt::Window);
    setFixedSize(160, 144);
    m_images = new QComboBox(this);
    m_images->setObjectName(QStringLiteral("cmbFirmwareChoose"));
    m_images->setGeometry(10, 12, 140, 26);
    m_images->addItems(FirmwareFlasher::imageNames());
    // Only the newest image is offered; the older ones stay hidden.
    if (auto *view = qobject_cast<QListView *>(m_images->view()))
        for (int i = 0; i + 1 < m_images->count(); ++i)
            view->setRowHidden(i, true);
    // With no selection yet, the first showEvent changes the index, and currentTextChanged passes
    // the newest image to selectFirmware.
    m_images->setCurrentIndex(-1);
    m_images->setToolTip(tr("The firmware image to write: the newest this editor carries"));
    m_upgrade = new QPushButton(tr("Upgrade Firmware"), this);
    m_upgrade->setObjectName(QStringLiteral("btnUpgradeFirmware"));
    m_upgrade->setGeometry(10, 52, 140, 30);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setGeometry(10, 100, 140, 20);
    m_progressBar->setValue(0);
    // What the pedal runs now, to compare with the image above.
    m_pedalFirmware = new QLabel(m_flasher.pedalFirmwareText(), this);
    m_pedalFirmware->setObjectName(QStringLiteral("lblPedalFirmware"));
    m_pedalFirmware->setGeometry(10, 122, 140, 18);
    connect(&m_session.state(), &RunState::firmwareVersionChanged, this,
        [this] { m_pedalFirmware->setText(m_flasher.pedalFirmwareText()); });

    connect(m_images, &QComboBox::currentTextChanged, &m_flasher, &FirmwareFlasher::selectFirmware);
    connect(m_upgrade, &QPushButton::clicked, this, [this] { m_flasher.upgrade(); });
    connect(&m_flasher, &FirmwareFlasher::progress, this,
        [this](FirmwareFlasher::Phase phase, int value, int maximum) { showProgress(int(phase), value, maximum); });
    connect(&m_flasher, &FirmwareFlasher::runningChanged, this, &FirmwareWindow::showUsable);
    connect(&m_session, &PedalSession::busyChanged, this, &FirmwareWindow::showUsable);
    connect(&m_flasher, &FirmwareFlasher::finished, this, [this](bool ok) {
        resetProgressBar();
        // Done: the pedal restarts with its new firmware and the window goes.
        if (ok)
            hide();
    });
}

void FirmwareWindow::showEvent(QShowEvent *event)
{
    // On later shows the index is already the last one, so no signal fires.
    m_images->setCurrentIndex(m_images->count() - 1);
    QWidget::showEvent(event);
}

void FirmwareWindow::showUsable()
{
    // One run at a time, and not while another exchange holds the line.
    m_upgrade->setEnabled(!m_flasher.isRunning() && !m_session.isBusy());
}

void FirmwareWindow::showProgress(int phase, int value, int maximum)
{
    switch (FirmwareFlasher::Phase(phase)) {
    case FirmwareFlasher::Phase::Erase:
        // The erase gives no measure until it is done: a busy bar until then.
        m_progressBar->setFormat(tr("Erasing"));
        // setRange(0, 0) gives Qt's busy bar, and the final report of 1 of 1 turns it into a full
        // bar.
        m_progressBar->setRange(0, maximum);
        break;
    case FirmwareFlasher::Phase::Write:
        m_progressBar->setFormat(tr("Writing %p%"));
        // Only the maximum changes; the minimum stays 0 from the erase range.
        m_progressBar->setMaximum(maximum);
        break;
    case FirmwareFlasher::Phase::Verify:
        m_progressBar->setFormat(tr("Verifying %p%"));
        m_progressBar->setMaximum(maximum);
        break;
    }
    m_progressBar->setValue(value);
}

void FirmwareWindow::resetProgressBar()
{
    // Back to a plain percentage from 0 to 100 at zero, so the next run starts from a neutral bar.
    m_progressBar->setFormat(QStringLiteral("%p%"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    // What the pedal runs now, to compare with the image above.
    m_pedalFirmware = new QLabel(m_flasher.pedalFirmwareText(), this);
    m_pedalFirmware->setObjectName(QStringLiteral("lblPedalFirmware"));
    m_pedalFirmware->setGeometry(10, 122, 140, 18);
    connect(&m_session.state(), &RunState::firmwareVersionChanged, this,
        [this] { m_pedalFirmware->setText(m_flasher.pedalFirmwareText()); });
}
