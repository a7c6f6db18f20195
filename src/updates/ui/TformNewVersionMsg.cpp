#include "TformNewVersionMsg.h"

#include "shell/ui/TformMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TformNewVersionMsg::TformNewVersionMsg(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("TformNewVersionMsg"));
    setWindowTitle(QStringLiteral("New Version"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(282, 151);
    Label1 = new QLabel(this);
    Label1->setGeometry(8, 10, 266, 20);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(this);
    Label2->setGeometry(8, 36, 266, 20);
    Label2->setAlignment(Qt::AlignCenter);
    btnLaunchUpdate = new QPushButton(QStringLiteral("Update Now"), this);
    btnLaunchUpdate->setGeometry(20, 70, 110, 28);
    btnSeeWhatsNew = new QPushButton(QStringLiteral("What's New?"), this);
    btnSeeWhatsNew->setGeometry(152, 70, 110, 28);
    CheckBox1 = new QCheckBox(QStringLiteral("Don't Show This Message Again"), this);
    CheckBox1->setGeometry(20, 112, 250, 24);
    connect(btnLaunchUpdate, &QPushButton::clicked, this, &TformNewVersionMsg::btnLaunchUpdateClick);
    connect(btnSeeWhatsNew, &QPushButton::clicked, this, &TformNewVersionMsg::btnSeeWhatsNewClick);
    connect(CheckBox1, &QCheckBox::toggled, this, &TformNewVersionMsg::CheckBox1Change);
}

void TformNewVersionMsg::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}
