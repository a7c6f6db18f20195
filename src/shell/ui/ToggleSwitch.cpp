/*
 * Paints a checkable button as a rounded track with a round knob at the right when checked and at
 * the left when not, taking every colour from the palette.
 */
#include "ToggleSwitch.h"

#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = r.height() / 2;
    const QPalette &pal = palette();
    QColor track = isChecked() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
    if (!isEnabled())
        track.setAlpha(90);
    p.setPen(QPen(pal.color(QPalette::Dark), 1));
    p.setBrush(track);
    p.drawRoundedRect(r, radius, radius);
    // The knob sits 2 px inside the track. For the 48x22 hint, r is 46x20 from (1,1), so d is 16
    // and x is 29 when checked, 3 when not.
    const qreal d = r.height() - 4;
    const qreal x = isChecked() ? r.right() - d - 2 : r.left() + 2;
    QColor knob = pal.color(QPalette::Light);
    if (!isEnabled())
        knob = pal.color(QPalette::Midlight);
    p.setBrush(knob);
    p.drawEllipse(QRectF(x, r.top() + 2, d, d));
}
