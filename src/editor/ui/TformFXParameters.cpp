#include "TformFXParameters.h"

#include "shell/ui/TformMain.h"

#include <QCloseEvent>

const QStringList TformFXParameters::AssignmentItems = {
    QStringLiteral("KI"), QStringLiteral("KII"), QStringLiteral("KIII"), QStringLiteral("KIV"), QStringLiteral("KV"),
    QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3"), QStringLiteral("FS"), QStringLiteral("FL"),
    QStringLiteral("RMT"), QStringLiteral("EXP"), QStringLiteral("--")};
const QStringList TformFXParameters::LedItems = {QStringLiteral("SX"), QStringLiteral("DX"), QStringLiteral("RED"),
                                                 QStringLiteral("GREEN"), QStringLiteral("--")};
const QStringList TformFXParameters::BypassPresetItems = {QStringLiteral("FS"), QStringLiteral("FL"),
                                                          QStringLiteral("RMT"), QStringLiteral("--")};

TformFXParameters::TformFXParameters(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("TformFXParameters"));
    setWindowTitle(QStringLiteral("FX Parameters"));
    setWindowFlag(Qt::Window);
    resize(373, 480);
}

void TformFXParameters::closeEvent(QCloseEvent *event)
{
    OnClose();
    QWidget::closeEvent(event);
}
