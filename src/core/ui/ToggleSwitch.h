#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QColor>

// A two-state slide switch (the Live switch, the parameter switches). It is a
// checkable button that paints itself: the looks' style sheets give its
// colours through the properties below (qproperty-onBrush and so on); a
// colour no look sets comes from the palette (the "on" track from Highlight).
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QBrush onBrush READ onBrush WRITE setOnBrush)
    Q_PROPERTY(QColor offColor READ offColor WRITE setOffColor)
    Q_PROPERTY(QColor knobColor READ knobColor WRITE setKnobColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return { 48, 22 }; }

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

    QBrush onBrush() const { return m_onBrush; }
    void setOnBrush(const QBrush &brush)
    {
        m_onBrush = brush;
        update();
    }
    QColor offColor() const { return m_offColor; }
    void setOffColor(const QColor &color)
    {
        m_offColor = color;
        update();
    }
    QColor knobColor() const { return m_knobColor; }
    void setKnobColor(const QColor &color)
    {
        m_knobColor = color;
        update();
    }
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color)
    {
        m_borderColor = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QBrush m_onBrush;
    QColor m_offColor;
    QColor m_knobColor;
    QColor m_borderColor;
};
