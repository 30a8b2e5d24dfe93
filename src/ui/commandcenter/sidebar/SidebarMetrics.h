#pragma once

#include "ui/foundation/GantrixTheme.h"
#include "ui/platform/DynamicColor.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QPainter;

namespace gantrix {

class AnimatedValue;

// How the sidebar's rows are drawn; their colours are the theme's sidebar tokens.
namespace SidebarMetrics {

constexpr double rowRadius = 7;
constexpr double hoverOpacity = 0.055;
constexpr double pressedOpacity = 0.75;

// The text colour of a row.
inline const DynamicColor &rowForeground(bool selected)
{
    return selected ? GantrixTheme::primaryLabel() : GantrixTheme::sidebarForeground();
}

// A row's background: the selection grey when selected (hovered or not), else the faint hover tint
// scaled by `hover` (0 … 1).
void paintHighlight(QPainter *painter, const QWidget *widget, const QRectF &rect, bool selected, double hover);

} // namespace SidebarMetrics

// Any sidebar row content that shows the hover highlight (never selected): the project lines.
class SidebarHighlight : public QWidget
{
    Q_OBJECT
public:
    explicit SidebarHighlight(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
    AnimatedValue *m_hover;
};

// The sidebar's row button: its own label (an optional symbol and a line of text, or whatever
// a subclass paints), drawn at 0.75 opacity while pressed, over the row highlight.
class SidebarRowButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SidebarRowButton(QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    // 0 at rest, 1 fully hovered.
    double hoverProgress() const;

    // The label: a symbol (`pointSize` pt in a `symbolFrame` wide box), then the text in `font`.
    void setSymbol(const QString &name, double pointSize = 13, double symbolFrame = 18);
    QString symbol() const { return m_symbol; }
    void setSymbolColor(std::optional<DynamicColor> color);
    void setLabelFont(const QFont &font);
    void setPadding(double leading, double trailing)
    {
        m_leading = leading;
        m_trailing = trailing;
        updateGeometry();
    }
    // The text's colour while not selected (selected rows take the primary label colour);
    // none: the sidebar's foreground.
    void setTextColor(std::optional<DynamicColor> color);
    void setSpacing(double spacing) { m_spacing = spacing; }
    // Reserves room on the trailing side for a child laid over the row (the tab badge).
    void setTrailingRoom(int width) { m_trailingRoom = width; }
    // Whether to draw the highlight under the label (the order menu and find buttons do).
    void setHighlighted(bool on) { m_highlighted = on; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // The label's own drawing, already dimmed while pressed; `foreground` follows `selected`.
    virtual void paintLabel(QPainter *painter, const QRectF &rect, const QColor &foreground);

private:
    bool m_selected = false;
    bool m_hovered = false;
    bool m_highlighted = true;
    AnimatedValue *m_hover;
    QString m_symbol;
    double m_symbolPoint = 13;
    double m_symbolFrame = 18;
    std::optional<DynamicColor> m_symbolColor;
    QFont m_font;
    std::optional<DynamicColor> m_textColor;
    double m_leading = 8;
    double m_trailing = 8;
    double m_spacing = 8;
    int m_trailingRoom = 0;
};

} // namespace gantrix
