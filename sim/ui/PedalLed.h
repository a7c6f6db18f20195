#pragma once

#include <QColor>
#include <QWidget>

// One LED of the pedal's front panel: a round lamp with its name beneath,
// lit in a colour or dark.
class PedalLed : public QWidget
{
    Q_OBJECT
public:
    explicit PedalLed(const QString &name, QWidget *parent = nullptr);

    void setLit(bool lit, const QColor &colour = QColor());
    bool isLit() const { return m_lit; }
    QColor colour() const { return m_colour; }
    QString name() const { return m_name; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    bool m_lit = false;
    QColor m_colour;
};
