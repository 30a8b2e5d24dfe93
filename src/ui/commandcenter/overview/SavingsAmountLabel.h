#pragma once

#include <QWidget>

namespace gantrix {

class AnimatedValue;

// The estimated dollars saved, on one line: a new amount rolls up over the old one (settled and
// under Reduce Motion it replaces it at once); too wide, it shrinks to 62 % before it elides.
class SavingsAmountLabel : public QWidget
{
    Q_OBJECT
public:
    explicit SavingsAmountLabel(QWidget *parent = nullptr);

    void setAmount(const QString &amount);
    const QString &amount() const { return m_amount; }
    void setFontSize(double size);
    bool isRolling() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_amount;
    QString m_previous;
    QFont m_font;
    AnimatedValue *m_roll; // 0: the previous amount, 1: the new one
};

} // namespace gantrix
