/*
 * Draws one front-panel LED as a widget. setLit records the state and repaints only on change,
 * sizeHint fits the lamp above its name, and paintEvent draws the lamp lit or dark with the name
 * centred below it.
 */
#include "PedalLed.h"

#include <QPainter>
#include <QRadialGradient>

namespace {
constexpr int LampDiameter = 14;
}

PedalLed::PedalLed(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
{
    setObjectName(QStringLiteral("led") + name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PedalLed::setLit(bool lit, const QColor &colour)
{
    // When dark, the colour becomes an invalid QColor, so any colour given with an unlit call is
    // ignored and two dark calls always compare equal.
    const QColor shown = lit ? colour : QColor();
    if (m_lit == lit && m_colour == shown)
        return;
    m_lit = lit;
    m_colour = shown;
    update();
}

QSize PedalLed::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(m_name);
    // The width is the larger of the lamp plus 12 or the name plus 4: a name 30 pixels wide gives
    // 34, a very short name gives 26.
    return { qMax(LampDiameter + 12, textWidth + 4), LampDiameter + 8 + fontMetrics().height() };
}

void PedalLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF lamp((width() - LampDiameter) / 2.0, 4, LampDiameter, LampDiameter);
    if (m_lit) {
        // A soft glow around the lit lamp.
        QRadialGradient glow(lamp.center(), LampDiameter);
        // The halo is the lamp's colour at alpha 110, fading to transparent at one diameter's
        // radius. Because it is drawn first, the lamp body covers its centre.
        QColor halo = m_colour;
        halo.setAlpha(110);
        glow.setColorAt(0, halo);
        glow.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(lamp.center(), LampDiameter * 0.95, LampDiameter * 0.95);
        QRadialGradient body(lamp.center() - QPointF(2, 2), LampDiameter * 0.7);
        body.setColorAt(0, m_colour.lighter(170));
        body.setColorAt(1, m_colour);
        p.setBrush(body);
    } else {
        QRadialGradient body(lamp.center() - QPointF(2, 2), LampDiameter * 0.7);
        body.setColorAt(0, QColor(0x5a, 0x5a, 0x5a));
        body.setColorAt(1, QColor(0x22, 0x22, 0x22));
        p.setBrush(body);
    }
    p.setPen(QPen(QColor(0x11, 0x11, 0x11), 1.2));
    p.drawEllipse(lamp);

    p.setPen(QColor(0xd8, 0xd8, 0xd8));
    p.drawText(QRectF(0, lamp.bottom() + 3, width(), fontMetrics().height()), Qt::AlignHCenter | Qt::AlignTop, m_name);
}
