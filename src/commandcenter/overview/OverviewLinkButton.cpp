/*
 * Draws a text link with an optional symbol after it and asks for just the room they need.
 * sizeHint and paintEvent measure the text with the same font and use the same gap and box size,
 * so a change to one must be matched in the other. Mouse entry and exit set the hover flag, which
 * paintEvent turns into a fainter accent.
 */
#include "commandcenter/overview/OverviewLinkButton.h"

#include "platform/Symbols.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace gantrix {

namespace {
constexpr double kFontSize = 11.5;
constexpr double kSpacing = 4;
} // namespace

OverviewLinkButton::OverviewLinkButton(const QString &text, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(text);
    setFont(systemFont(kFontSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The Tab key reaches the link, but clicking it does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
}

QSize OverviewLinkButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Without a symbol the link is its text alone.
    const double w = fm.horizontalAdvance(text()) + (m_symbol.isEmpty() ? 0 : kSpacing + Symbols::boxSize(kFontSize));
    // Rounded up so that no fraction is cut off: a text 60.2 wide with a box of 14 needs 78.2,
    // hence 79.
    return QSize(int(std::ceil(w)), int(std::ceil(std::max(fm.height(), Symbols::boxSize(kFontSize)))));
}

void OverviewLinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = GantrixTheme::accent().resolve(this);
    // Pressed is tested first, since a pressed button is usually hovered too. The factors scale
    // the accent's own alpha: 0.8 becomes 0.48 when pressed and 0.68 when hovered.
    if (isDown())
        c.setAlphaF(c.alphaF() * 0.6);
    else if (m_hovered)
        c.setAlphaF(c.alphaF() * 0.85);
    p.setFont(font());
    p.setPen(c);
    const QFontMetricsF fm(font());
    const double textWidth = fm.horizontalAdvance(text());
    p.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_symbol.isEmpty())
        return;
    const double box = Symbols::boxSize(kFontSize);
    Symbols::paint(&p, QRectF(textWidth + kSpacing, (height() - box) / 2, box, box), m_symbol, c, kFontSize);
}

void OverviewLinkButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void OverviewLinkButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace gantrix
