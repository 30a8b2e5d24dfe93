#pragma once

#include "ui/foundation/GantrixType.h"
#include "ui/platform/DynamicColor.h"

#include <QFont>
#include <QWidget>

namespace gantrix {

class AnimatedValue;

// A figure that rolls its changed digits when its text changes (plain replacement under
// Reduce Motion); one line, shrinking to 75 % before it truncates.
class UsageMetric : public QWidget
{
    Q_OBJECT
public:
    // `style` at full size; the figure shrinks to 75 % of it to fit, then truncates.
    UsageMetric(const QString &text, const TextStyle &style, DynamicColor color, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_previous;
    TextStyle m_style;
    DynamicColor m_color;
    AnimatedValue *m_roll;
};

} // namespace gantrix
