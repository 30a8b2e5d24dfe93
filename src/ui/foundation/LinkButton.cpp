/*
 * Draws a button as a text link with an optional symbol after it, leaving clicks, keys and the
 * pressed state to QAbstractButton. The size hint and the painting each work out the layout from
 * the font, the spacing and the symbol's box, so a change to one must be made in the other.
 */
#include "ui/foundation/LinkButton.h"

#include "ui/platform/Symbols.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace gantrix {

namespace {
constexpr double kSpacing = 4;
constexpr double kPressedOpacity = 0.7;
} // namespace

LinkButton::LinkButton(const QString &text, const QString &symbol, QWidget *parent)
    : LinkButton(text, symbol, gantrixFont(GantrixType::body), parent)
{ }

LinkButton::LinkButton(const QString &text, const QString &symbol, const QFont &font, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt send the hover events on which event() repaints the underline.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached with Tab only, so a click doesn't take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
}

QColor LinkButton::shownColor() const
{
    QColor c = GantrixTheme::link().resolve(this);
    // Scales the colour's own alpha, so a translucent link colour also dims in proportion.
    if (isDown())
        c.setAlphaF(c.alphaF() * kPressedOpacity);
    return c;
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Qt reports -1 here for a font sized in pixels, so a link with a symbol needs a font sized in
    // points.
    const double symbolSize = font().pointSizeF();
    // The spare point matches the text rectangle in paintEvent(): a 40.2 pt text without a symbol
    // gives 41.2, rounded up to 42.
    double w = fm.horizontalAdvance(text()) + 1;
    double h = fm.height();
    if (!m_symbol.isEmpty()) {
        w += kSpacing + Symbols::boxSize(symbolSize);
        h = std::max(h, Symbols::boxSize(symbolSize));
    }
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = shownColor();
    // The underline goes on a copy, since calling setFont() on the widget while painting would set
    // off another update.
    QFont f = font();
    f.setUnderline(underMouse());
    p.setFont(f);
    p.setPen(c);
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    m_shaped.draw(
        &p, QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (!m_symbol.isEmpty()) {
        const double symbolSize = font().pointSizeF();
        const double box = Symbols::boxSize(symbolSize);
        Symbols::paint(&p, QRectF(textWidth + kSpacing, (height() - box) / 2, box, box), m_symbol, c, symbolSize);
    }
}

bool LinkButton::event(QEvent *e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(e);
}

} // namespace gantrix
