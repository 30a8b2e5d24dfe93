/*
 * Draws the hover and selection background of sidebar rows and the symbol and text of a row
 * button. Both widget classes run an animated value towards 1 on enter and 0 on leave, and their
 * paint events read it as the strength of the tint. The button's setters defined here store a
 * value and ask for a repaint, and for a new layout where the size hint depends on it. Painting
 * goes from the highlight to the press dimming and then to the virtual paintLabel(), which a
 * subclass can replace.
 */
#include "ui/commandcenter/sidebar/SidebarMetrics.h"

#include "ui/platform/Symbols.h"
#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"
#include "core/foundation/VisibleText.h"

#include <QPainter>

#include <cmath>

namespace gantrix {

namespace SidebarMetrics {

void paintHighlight(QPainter *p, const QWidget *widget, const QRectF &rect, bool selected, double hover)
{
    QColor fill;
    // Selection wins over hover. Otherwise the tint's opacity is the product of both factors:
    // halfway through the animation it is 0.055 * 0.5 = 0.0275. At 0 nothing is painted.
    if (selected)
        fill = GantrixTheme::sidebarSelection().resolve(widget);
    else if (hover > 0)
        fill = GantrixTheme::primaryLabel().opacity(hoverOpacity * hover).resolve(widget);
    else
        return;
    // The caller goes on drawing with the same painter, so the render hint must not leak out.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    Paint::fill(p, Paint::rounded(rect, rowRadius), fill);
    p->restore();
}

} // namespace SidebarMetrics

namespace {
constexpr TextStyle kRowText{12.5};

// Asked for at each enter and leave instead of being stored, so a different choice applies from
// the next hover.
std::optional<MotionPreset> hoverMotion()
{
    return GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None);
}
} // namespace

SidebarHighlight::SidebarHighlight(QWidget *parent)
    : QWidget(parent)
    , m_hover(new AnimatedValue(this))
{
    setAttribute(Qt::WA_Hover);
}

void SidebarHighlight::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The flag flips at once while the animated value follows, so isHovered() and the visible tint
    // can differ for a moment.
    m_hovered = true;
    m_hover->animateTo(1, hoverMotion());
}

void SidebarHighlight::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    m_hover->animateTo(0, hoverMotion());
}

void SidebarHighlight::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    SidebarMetrics::paintHighlight(&p, this, rect(), false, m_hover->value());
}

SidebarRowButton::SidebarRowButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_hover(new AnimatedValue(this))
    , m_font(gantrixFont(kRowText))
{
    setAttribute(Qt::WA_Hover);
    // Clicking a row leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void SidebarRowButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

double SidebarRowButton::hoverProgress() const
{
    return m_hover->value();
}

void SidebarRowButton::setSymbol(const QString &name, double pointSize, double symbolFrame)
{
    m_symbol = name;
    m_symbolPoint = pointSize;
    m_symbolFrame = symbolFrame;
    updateGeometry();
    update();
}

void SidebarRowButton::setSymbolColor(std::optional<DynamicColor> color)
{
    m_symbolColor = std::move(color);
    update();
}

void SidebarRowButton::setTextColor(std::optional<DynamicColor> color)
{
    m_textColor = std::move(color);
    update();
}

void SidebarRowButton::setLabelFont(const QFont &font)
{
    m_font = font;
    updateGeometry();
    update();
}

QSize SidebarRowButton::sizeHint() const
{
    // With the default paddings, a symbol and a text 60 wide, the width is 8 + 8 + 18 + 8 + 60 =
    // 102. The gap counts only when both symbol and text exist. The height allows for the symbol's
    // box even without a symbol, so rows with and without one match.
    const QFontMetricsF fm(m_font);
    double w = m_leading + m_trailing + m_trailingRoom;
    if (!m_symbol.isEmpty())
        w += m_symbolFrame + (text().isEmpty() ? 0 : m_spacing);
    w += fm.horizontalAdvance(text());
    return {int(std::ceil(w)), int(std::ceil(std::max(fm.height(), Symbols::boxSize(m_symbolPoint))))};
}

QSize SidebarRowButton::minimumSizeHint() const
{
    // Only the paddings are required in width: a layout may squeeze the row, and paintLabel() then
    // elides the text.
    return {int(m_leading + m_trailing), sizeHint().height()};
}

void SidebarRowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    m_hover->animateTo(1, hoverMotion());
}

void SidebarRowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    m_hover->animateTo(0, hoverMotion());
}

void SidebarRowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_highlighted)
        SidebarMetrics::paintHighlight(&p, this, rect(), m_selected, m_hover->value());
    // Set after the highlight is painted, so pressing dims the label alone.
    p.setOpacity(isDown() ? SidebarMetrics::pressedOpacity : 1.0);
    // In a row 200 wide with paddings of 8 and 20 of trailing room, the label runs from 8 to 172.
    const QRectF inner = QRectF(rect()).adjusted(m_leading, 0, -m_trailing - m_trailingRoom, 0);
    const DynamicColor &foreground
        = (m_selected || !m_textColor) ? SidebarMetrics::rowForeground(m_selected) : *m_textColor;
    paintLabel(&p, inner, foreground.resolve(this));
}

void SidebarRowButton::paintLabel(QPainter *p, const QRectF &rect, const QColor &foreground)
{
    double x = rect.left();
    if (!m_symbol.isEmpty()) {
        // A symbol colour of its own also holds while the row is selected; without one the symbol
        // follows the text.
        const QColor symbolColor = m_symbolColor ? m_symbolColor->resolve(this) : foreground;
        Symbols::paint(p, QRectF(x, rect.top(), m_symbolFrame, rect.height()), m_symbol, symbolColor, m_symbolPoint);
        x += m_symbolFrame + m_spacing;
    }
    if (text().isEmpty())
        return;
    p->setFont(m_font);
    p->setPen(foreground);
    // In a very narrow row x can pass the right edge, for example 34 against 20, and the width is
    // then held at 0.
    const QRectF textRect(x, rect.top(), std::max(0.0, rect.right() - x), rect.height());
    // Project names come from the engine and the agents' databases.
    const QString shown = QFontMetricsF(m_font).elidedText(visibleText(text()), Qt::ElideRight, textRect.width());
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace gantrix
