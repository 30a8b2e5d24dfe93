#pragma once

#include "ui/platform/DynamicColor.h"

#include <QWidget>

namespace gantrix {

// One symbol (a system-symbol name from Symbols) in a colour resolved at paint time.
// `pointSize` is the size of the system font the symbol is set in; `box` fixes the frame
// (0: the symbol's own box).
class SymbolLabel : public QWidget
{
    Q_OBJECT
public:
    explicit SymbolLabel(
        const QString &name, double pointSize, DynamicColor color, double box = 0, QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    void setColor(DynamicColor color);
    DynamicColor color() const { return m_color; }
    void setPointSize(double pointSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    double m_pointSize;
    DynamicColor m_color;
    double m_box;
};

} // namespace gantrix
