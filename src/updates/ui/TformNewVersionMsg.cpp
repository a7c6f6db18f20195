#include "TformNewVersionMsg.h"

#include "PreferenceFile.h"
#include "shell/DiagnosticLog.h"
#include "shell/Platform.h"
#include "shell/UserDialogs.h"
#include "shell/ui/TformMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

TformNewVersionMsg::TformNewVersionMsg(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_main(main)
{
    setObjectName(QStringLiteral("TformNewVersionMsg"));
    setWindowTitle(QStringLiteral("New Version"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(282, 151);
    // The headline is wider than the window in most fonts, so it may wrap.
    Label1 = new QLabel(this);
    Label1->setGeometry(6, 6, 270, 36);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label2 = new QLabel(this);
    Label2->setGeometry(6, 44, 270, 20);
    Label2->setAlignment(Qt::AlignCenter);
    btnLaunchUpdate = new QPushButton(QStringLiteral("Update Now"), this);
    btnLaunchUpdate->setGeometry(20, 76, 110, 28);
    btnSeeWhatsNew = new QPushButton(QStringLiteral("What's New?"), this);
    btnSeeWhatsNew->setGeometry(152, 76, 110, 28);
    CheckBox1 = new QCheckBox(QStringLiteral("Don't Show This Message Again"), this);
    CheckBox1->setGeometry(20, 116, 250, 24);
    connect(btnLaunchUpdate, &QPushButton::clicked, this, &TformNewVersionMsg::btnLaunchUpdateClick);
    connect(btnSeeWhatsNew, &QPushButton::clicked, this, &TformNewVersionMsg::btnSeeWhatsNewClick);
    connect(CheckBox1, &QCheckBox::toggled, this, &TformNewVersionMsg::CheckBox1Change);
}

void TformNewVersionMsg::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TformNewVersionMsg::FormShow()
{
    Label1->setText(QStringLiteral("A new version of the Strell X Editor is available"));
    // The site may end its answer with a line end; the label shows the number only.
    Label2->setText(QStringLiteral("Your version: ") + m_main.currentAppVersion + QStringLiteral("     ")
        + QStringLiteral("New version: ") + m_main.newAppVersion.trimmed());
}

void TformNewVersionMsg::btnSeeWhatsNewClick()
{
    m_main.OpenURL(m_ctx.websiteBase + QStringLiteral("/download/strellx/update/whatsnew.html"));
}

void TformNewVersionMsg::CheckBox1Change()
{
    // Unchecking writes nothing: the prompt comes back only through the Info
    // menu's "Show Update Message".
    if (!CheckBox1->isChecked())
        return;
    const QString path = QDir(m_main.settingsFolder()).filePath(PreferenceFile::name());
    QString error;
    if (!PreferenceFile::writeIfExists(path, "NO", &error))
        m_ctx.log.PrintLine(error);
}

void TformNewVersionMsg::btnLaunchUpdateClick()
{
    // Only a clear Yes starts the updater: the editor ends right after, so a
    // closed question box must not count as consent.
    if (m_ctx.dialogs.confirm(QStringLiteral("This action will update the STRELL X Editor to the latest version. "
                                             "Do you want to continue?"))
        != UserDialogs::Answer::Yes)
        return;

    const QString editorPath = m_ctx.platform.executablePath();
    const QString updaterPath
        = QDir(QFileInfo(editorPath).absolutePath()).filePath(QStringLiteral("STRELL_X_Win_Updater.exe"));
    const QString packagePath
        = QDir(m_ctx.platform.tempFolder()).filePath(QStringLiteral("STRELL_X_Editor_Update.exe"));
    LaunchUpdater(updaterPath, packagePath, editorPath);
    m_ctx.platform.quit();
}

void TformNewVersionMsg::LaunchUpdater(
    const QString &updaterPath, const QString &packagePath, const QString &editorPath)
{
    // Each path is its own argument, so a folder name with blanks or quotes
    // can neither split a path nor add arguments of its own.
    if (!m_ctx.platform.runElevated(updaterPath, { packagePath, editorPath }))
        m_ctx.dialogs.information(QStringLiteral("Failed to launch updater. Please run as administrator."));
}
