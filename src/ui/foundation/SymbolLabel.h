#pragma once

#include "ui/platform/DynamicColor.h"

#include <QWidget>

namespace gantrix {

// How a symbol is set: `pointSize` is the size of the system font the symbol is set in;
// `box` fixes the frame (0: the symbol's own box).
struct SymbolStyle
{
    double pointSize = 12;
    double box = 0;
};

// The symbol styles more than one view uses.
namespace symbols {
// The leading icon column of a grouped row (popover, vault, autonomy rows).
inline constexpr SymbolStyle kRowIcon{.pointSize = 11.5, .box = 18};
// The leading icon of a settings or onboarding form row.
inline constexpr SymbolStyle kFormRowIcon{.pointSize = 12, .box = 18};
// The trailing chevron of a row that opens something.
inline constexpr SymbolStyle kChevron{.pointSize = 10};
// The arrow after a "View all"-style link.
inline constexpr SymbolStyle kLinkArrow = kChevron;
// The warning triangle of a failed card.
inline constexpr SymbolStyle kWarning{.pointSize = 14};
// The leading symbol of a faced button.
inline constexpr SymbolStyle kButton{.pointSize = 12};
// The up-down chevron of a pop-up menu field.
inline constexpr SymbolStyle kPopUpChevron{.pointSize = 9};
} // namespace symbols

// One symbol (a system-symbol name from Symbols) in a colour resolved at paint time.
class SymbolLabel : public QWidget
{
    Q_OBJECT
public:
    SymbolLabel(const QString &name, const SymbolStyle &style, DynamicColor color, QWidget *parent = nullptr);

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
