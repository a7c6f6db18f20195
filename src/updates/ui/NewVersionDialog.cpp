/*
 * Builds the fixed-size New Version window and hands each of its controls to VersionCheck: both
 * buttons call into it and the check box passes its state to dontShowAgain. The two labels are
 * filled on every show, so the window reads the versions VersionCheck holds at that moment rather
 * than at construction.
 */
#include "NewVersionDialog.h"

#include "updates/VersionCheck.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

NewVersionDialog::NewVersionDialog(VersionCheck &check, QWidget *parent)
    : QWidget(parent)
    , m_check(check)
{
    setObjectName(QStringLiteral("TformNewVersionMsg"));
    setWindowTitle(tr("New Version"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(282, 151);
    // The headline is wider than the window in most fonts, so it may wrap.
    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("Label1"));
    m_headline->setGeometry(6, 6, 270, 36);
    m_headline->setAlignment(Qt::AlignCenter);
    m_headline->setWordWrap(true);
    m_versions = new QLabel(this);
    m_versions->setObjectName(QStringLiteral("Label2"));
    m_versions->setGeometry(6, 44, 270, 20);
    m_versions->setAlignment(Qt::AlignCenter);
    m_updateNow = new QPushButton(tr("Update Now"), this);
    m_updateNow->setObjectName(QStringLiteral("btnLaunchUpdate"));
    m_updateNow->setGeometry(20, 76, 110, 28);
    m_whatsNew = new QPushButton(tr("What's New?"), this);
    m_whatsNew->setObjectName(QStringLiteral("btnSeeWhatsNew"));
    m_whatsNew->setGeometry(152, 76, 110, 28);
    m_dontShowAgain = new QCheckBox(tr("Don't Show This Message Again"), this);
    m_dontShowAgain->setObjectName(QStringLiteral("CheckBox1"));
    m_dontShowAgain->setGeometry(20, 116, 250, 24);
    connect(m_updateNow, &QPushButton::clicked, this, [this] { m_check.launchUpdate(); });
    connect(m_whatsNew, &QPushButton::clicked, this, [this] { m_check.openWhatsNew(); });
    // Toggled fires on both checking and unchecking and passes the new state, so dontShowAgain
    // sees each change.
    connect(m_dontShowAgain, &QCheckBox::toggled, &m_check, &VersionCheck::dontShowAgain);
}

void NewVersionDialog::showEvent(QShowEvent *event)
{
    // Filled here rather than in the constructor, because the window may be built before any check
    // has found a newer version.
    m_headline->setText(VersionCheck::headline());
    m_versions->setText(m_check.versionsLine());
    QWidget::showEvent(event);
}
