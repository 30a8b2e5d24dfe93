/*
 * Gives the popover's rows their shared padding, hover highlight and press dimming; derived rows
 * put their widgets into the layout made here. Pointer enter and leave set the target of an
 * animated value, and painting turns that value into the highlight's opacity. Clicks pass through
 * hitButton, which turns them all down for a row that is not clickable.
 */
#include "ui/menubar/PopoverRow.h"

#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace gantrix {

namespace {
// The inner radius of the popover's cards.
constexpr double cardRadius = 10;
constexpr int rowHorizontalPadding = 10;
constexpr int rowVerticalPadding = 7;
constexpr double pressedOpacity = 0.7; // a tactile button: the label dims while pressed
} // namespace

PopoverRow::PopoverRow(bool clickable, int spacing, QWidget *parent)
    : QAbstractButton(parent)
    , m_clickable(clickable)
    , m_layout(new QHBoxLayout(this))
    , m_highlight(new AnimatedValue(this))
{
    m_layout->setContentsMargins(rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding, rowVerticalPadding);
    m_layout->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab reaches a shortcut row, but a click does not move focus to it.
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
    if (clickable) {
        setCursor(Qt::PointingHandCursor);
        m_pressDim = new QGraphicsOpacityEffect(this);
        m_pressDim->setOpacity(pressedOpacity);
        // The effect carries its opacity from the start but is switched off at rest; press and
        // release only toggle it. It stays null on rows that are not clickable.
        m_pressDim->setEnabled(false);
        setGraphicsEffect(m_pressDim);
        connect(this, &QAbstractButton::pressed, this, [this] { m_pressDim->setEnabled(true); });
        connect(this, &QAbstractButton::released, this, [this] { m_pressDim->setEnabled(false); });
    }
}

QSize PopoverRow::sizeHint() const
{
    // The height is fixed to this hint: the content's height plus 14 of padding.
    return m_layout->sizeHint();
}

QSize PopoverRow::minimumSizeHint() const
{
    return m_layout->minimumSize();
}

bool PopoverRow::hitButton(const QPoint &pos) const
{
    // With false here the base class ignores the press, so the row never goes down or emits
    // clicked from the mouse.
    return m_clickable && rect().contains(pos);
}

void PopoverRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void PopoverRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void PopoverRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_highlight->animateTo(
        hovered ? 1.0 : 0.0, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None));
}

void PopoverRow::paintEvent(QPaintEvent *)
{
    const double h = m_highlight->value();
    // Painting follows the animated value, not the hover flag, so the highlight can fade after the
    // pointer has left.
    if (h <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The first and last rows of a card keep the card's rounded corners under their highlight.
    if (QWidget *card = parentWidget())
        p.setClipPath(Paint::rounded(QRectF(mapFromParent(QPoint(0, 0)), QSizeF(card->size())), cardRadius));
    // The clip is the whole card's outline in row coordinates: for a row at y 40 it starts at y
    // -40, so only rows touching a corner are trimmed. This relies on the card being the row's
    // direct parent.
    p.fillRect(rect(), GantrixTheme::hoverBg().opacity(h).resolve(this));
}

} // namespace gantrix
