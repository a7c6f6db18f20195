#pragma once

#include <QAbstractButton>

// A two-state slide switch (the Live switch, the parameter switches). It is a
// checkable button, so it follows the looks' style sheets for its colours:
// the "on" colour comes from the palette's highlight.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {48, 22}; }

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
