#include "TformFirmwareUpgrade.h"

#include "shell/DiagnosticLog.h"
#include "shell/ui/TformMain.h"

#include <QComboBox>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>

TformFirmwareUpgrade::TformFirmwareUpgrade(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("TformFirmwareUpgrade"));
    setWindowTitle(QStringLiteral("Firmware Upgrade"));
    setWindowFlag(Qt::Window);
    setFixedSize(160, 144);
    cmbFirmwareChoose = new QComboBox(this);
    cmbFirmwareChoose->setObjectName(QStringLiteral("cmbFirmwareChoose"));
    cmbFirmwareChoose->setGeometry(10, 12, 140, 26);
    cmbFirmwareChoose->addItems({QStringLiteral("Firmware_1"), QStringLiteral("Firmware_2"),
                                 QStringLiteral("Firmware_3"), QStringLiteral("Firmware_4")});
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
