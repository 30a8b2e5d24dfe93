/*
 * Shows one symbol centred on a fixed square and lets mouse events through to the widget beneath.
 * The colour is resolved in each paint, so a repaint is enough to pick up a changed appearance.
 */
#include "ui/foundation/SymbolLabel.h"

#include "ui/platform/Symbols.h"

#include <QPainter>

#include <cmath>

namespace gantrix {

SymbolLabel::SymbolLabel(const QString &name, const SymbolStyle &style, DynamicColor color, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_pointSize(style.pointSize)
    , m_color(std::move(color))
    , m_box(style.box)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolLabel::setName(const QString &name)
{
    m_name = name;
    update();
}

void SymbolLabel::setColor(DynamicColor color)
{
    m_color = std::move(color);
    update();
}

void SymbolLabel::setPointSize(double pointSize)
{
    m_pointSize = pointSize;
    updateGeometry();
    update();
}

QSize SymbolLabel::sizeHint() const
{
    // A box above 0 wins over the symbol's own size, so with one set, setPointSize() changes the
    // drawing but not the frame.
    const int s = int(std::ceil(m_box > 0 ? m_box : Symbols::boxSize(m_pointSize)));
    return QSize(s, s);
}

void SymbolLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Symbols::paint(&p, QRectF(rect()), m_name, m_color.resolve(this), m_pointSize);
}

} // namespace gantrix
