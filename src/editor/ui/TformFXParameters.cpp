#include "TformFXParameters.h"

#include "shell/ui/TformMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

const QStringList TformFXParameters::AssignmentItems
    = { QStringLiteral("KI"), QStringLiteral("KII"), QStringLiteral("KIII"), QStringLiteral("KIV"),
          QStringLiteral("KV"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3"), QStringLiteral("FS"),
          QStringLiteral("FL"), QStringLiteral("RMT"), QStringLiteral("EXP"), QStringLiteral("--") };
const QStringList TformFXParameters::LedItems = { QStringLiteral("SX"), QStringLiteral("DX"), QStringLiteral("RED"),
    QStringLiteral("GREEN"), QStringLiteral("--") };
const QStringList TformFXParameters::BypassPresetItems
    = { QStringLiteral("FS"), QStringLiteral("FL"), QStringLiteral("RMT"), QStringLiteral("--") };

TformFXParameters::TformFXParameters(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_main(main)
{
    setObjectName(QStringLiteral("TformFXParameters"));
    setWindowTitle(QStringLiteral("FX Parameters"));
    // A fixed-size tool of the main window: title, system menu and minimize,
    // no resizing; whoever shows it places and sizes it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f;
    f.setFamilies({ QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(12);
    setFont(f);
    resize(373, 480);

    // The Assign button lives on the main window but sends this window's
    // selectors.
    if (m_main.btnAssign)
        connect(m_main.btnAssign, &QPushButton::clicked, this, &TformFXParameters::btnAssignClick);
}

void TformFXParameters::closeEvent(QCloseEvent *event)
{
    OnClose();
    QWidget::closeEvent(event);
}

void TformFXParameters::closeWindow()
{
    close();
}

void TformFXParameters::OnClose()
{
    destroyControls();
    if (m_main.btnRequest)
        m_main.btnRequest->setEnabled(false);
    if (m_main.btnAssign)
        m_main.btnAssign->setEnabled(false);
}

void TformFXParameters::destroyControls()
{
    // Null the tables first: deleting a control may still run a handler
    // (a combo box losing its items), and it must find no half-dead entry.
    const QList<QWidget *> owned = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    trkPot.fill(nullptr);
    swParameter.fill(nullptr);
    btnParameter.fill(nullptr);
    cmbMultiSwitch.fill(nullptr);
    lblParameter.fill(nullptr);
    lblSwitchState.fill(nullptr);
    boxAssign.fill(nullptr);
    chkReverse.fill(nullptr);
    boxAssignRdbcks.fill(nullptr);
    lblReadback.fill(nullptr);
    boxAssignBypass = nullptr;
    boxAssignPreset = nullptr;
    lblBypass = nullptr;
    lblPreset = nullptr;
    lineSeparator = nullptr;
    m_built = false;
    for (QWidget *w : owned) {
        w->disconnect(this);
        delete w;
    }
}

void TformFXParameters::EnableDisableControls(bool AEnable)
{
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setEnabled(AEnable);
}

void TformFXParameters::SetAllControlsEnabled(bool enabled)
{
    // Every control of a build is a direct child of the window. Going deeper
    // would reach the combo boxes' own inner widgets and leave them disabled
    // for good once the window's controls are enabled again.
    EnableDisableControls(enabled);
}

int TformFXParameters::windowHeight() const
{
    return (numParameters + numReadbacks + 4) * 25 + 10;
}
