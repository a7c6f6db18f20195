/*
 * A checkable button that paints itself as a rounded track with a round knob at its left end when
 * off and its right end when on. Colours come from the style-sheet properties, and any left unset
 * falls back to the palette.
 */
#include "ToggleSwitch.h"

#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px so that the 1 px border is not clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = r.height() / 2;
    const QPalette &pal = palette();
    QBrush track;
    if (isChecked())
        track = m_onBrush.style() != Qt::NoBrush ? m_onBrush : QBrush(pal.color(QPalette::Highlight));
    else
        track = QBrush(m_offColor.isValid() ? m_offColor : pal.color(QPalette::Mid));
    if (!isEnabled())
        p.setOpacity(0.45);
    p.setPen(QPen(m_borderColor.isValid() ? m_borderColor : pal.color(QPalette::Dark), 1));
    p.setBrush(track);
    p.drawRoundedRect(r, radius, radius);
    // The knob sits 2 px inside the track. Example: a 22 px high widget gives a 20 px track and a
    // 16 px knob.
    const qreal d = r.height() - 4;
    const qreal x = isChecked() ? r.right() - d - 2 : r.left() + 2;
    const QColor knob = m_knobColor.isValid() ? m_knobColor : pal.color(QPalette::Light);
    p.setBrush(knob);
    p.drawEllipse(QRectF(x, r.top() + 2, d, d));
}
