#pragma once

#include <QAbstractButton>

namespace gantrix {

class AnimatedValue;

// The app's checkbox: a 16-pt rounded box with a check, then the label; the whole row is
// one button. Checked state is the QAbstractButton's (checkable, toggled on click).
class AffectCheckbox : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AffectCheckbox(const QString &label, bool applyDefaultStringTruncation = false, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void nextCheckState() override;

private:
    bool m_truncate;
    bool m_hovered = false;
    AnimatedValue *m_hover;
    AnimatedValue *m_press;
    AnimatedValue *m_check; // 0 off, 1 on
};

} // namespace gantrix
