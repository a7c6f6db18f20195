/*
 * Sets up a small top-level window titled "IR"; discard() empties the impulse-response image and
 * effect name it holds.
 */
#include "TformImpulseResponse.h"

TformImpulseResponse::TformImpulseResponse(AppContext &ctx, TformMain &main, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("formImpulseResponse"));
    setWindowTitle(QStringLiteral("IR"));
    setWindowFlag(Qt::Window);
    resize(197, 129);
}

void TformImpulseResponse::discard()
{
    irEffectImage.clear();
    irEffectName.clear();
}
