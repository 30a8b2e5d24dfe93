#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace gantrix {

// A small on/off switch that shows a value it is given and never its own guess: a click only
// reports the value the user asked for (`flipRequested`), and the switch moves when its owner
// passes the engine's new value back through `setOn`.
class PopoverSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PopoverSwitch(QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    QSize sizeHint() const override;

signals:
    void flipRequested(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { }

private:
    bool m_on = false;
    double m_knob = 0; // 0 off … 1 on, animated
    QVariantAnimation m_slide;
};

} // namespace gantrix
