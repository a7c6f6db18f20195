#pragma once

#include "shell/AppContext.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class TformMain;

// The "New Version" window: tells the user a newer editor exists and starts
// the updater.
class TformNewVersionMsg : public QWidget
{
    Q_OBJECT
public:
    TformNewVersionMsg(AppContext &ctx, TformMain &main, QWidget *parent = nullptr);

    void FormShow();
    void btnLaunchUpdateClick();
    void btnSeeWhatsNewClick();
    void CheckBox1Change();
    // Starts the updater elevated with the package and the editor's own path.
    void LaunchUpdater(const QString &updaterPath, const QString &packagePath, const QString &editorPath);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btnLaunchUpdate = nullptr;
    QPushButton *btnSeeWhatsNew = nullptr;
    QCheckBox *CheckBox1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    TformMain &m_main;
};
