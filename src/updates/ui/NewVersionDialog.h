#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class VersionCheck;

// The "New Version" window: tells the user a newer editor exists, shows
// what is new and starts the update.
class NewVersionDialog : public QWidget
{
    Q_OBJECT
public:
    explicit NewVersionDialog(VersionCheck &check, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    VersionCheck &m_check;
    QLabel *m_headline = nullptr;
    QLabel *m_versions = nullptr;
    QPushButton *m_updateNow = nullptr;
    QPushButton *m_whatsNew = nullptr;
    QCheckBox *m_dontShowAgain = nullptr;
};
