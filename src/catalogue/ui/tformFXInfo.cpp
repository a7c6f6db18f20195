#include "tformFXInfo.h"

#include "shell/RunState.h"
#include "shell/ui/TformMain.h"

tformFXInfo::tformFXInfo(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("tformFXInfo"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(612, 640);
}

QString tformFXInfo::pageAddress() const
{
    return m_ctx.websiteBase + QStringLiteral("/download/strellx/fxinfo/") + m_ctx.state.selectedEffectName
        + QStringLiteral("-info.html");
}
