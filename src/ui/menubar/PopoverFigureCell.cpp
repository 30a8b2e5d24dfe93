/*
 * Draws one key figure, a value centred over its label. setCell stores the texts, then asks for a
 * new layout and a repaint; the size hints measure the value at full size, while painting scales
 * it down to the width the layout really gave.
 */
#include "ui/menubar/PopoverFigureCell.h"

#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QPainter>

#include <cmath>

namespace gantrix {

namespace {

constexpr double sidePadding = 6, lineGap = 2;
constexpr double minValueScale = 0.8; // a value shrinks this far to fit before it is cut

constexpr TextStyle kValueText{14, QFont::DemiBold, -0.2, true};

QFont valueFont(double scale = 1.0)
{
    TextStyle style = kValueText;
    style.size *= scale;
    return gantrixFont(style);
}

QFont labelFont()
{
    return gantrixFont(GantrixType::detail);
}

const DynamicColor &inkFor(menubar::FigureInk ink)
{
    switch (ink) {
    case menubar::FigureInk::Warning:
        return toneColors(SoftTone::warning).ink;
    case menubar::FigureInk::Danger:
        return toneColors(SoftTone::danger).ink;
    case menubar::FigureInk::Ink:
        break;
    }
    return GantrixTheme::ink();
}

} // namespace

PopoverFigureCell::PopoverFigureCell(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PopoverFigureCell::setCell(const menubar::FigureCell &cell)
{
    // The same cell again stops here, so repeated publishes cost no layout pass or repaint.
    if (cell == m_cell)
        return;
    m_cell = cell;
    setToolTip(plainToolTip(cell.tooltip));
    setAccessibleName(cell.label + QStringLiteral(": ") + cell.value);
    updateGeometry();
    update();
}

QSize PopoverFigureCell::sizeHint() const
{
    const QFontMetricsF value(valueFont()), label(labelFont());
    const double w = std::max(value.horizontalAdvance(m_cell.value), label.horizontalAdvance(m_cell.label));
    return {int(std::ceil(w + 2 * sidePadding)), int(std::ceil(value.height() + lineGap + label.height()))};
}

QSize PopoverFigureCell::minimumSizeHint() const
{
    // The width may fall to the two paddings, 12, because painting can shrink and cut the text;
    // the height stays that of the hint.
    return {int(2 * sidePadding), sizeHint().height()};
}

void PopoverFigureCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Kept at 1 or more, so a cell narrower than its padding still has a positive width to fit
    // into.
    const double available = std::max(1.0, width() - 2 * sidePadding);

    // The value may shrink to fit; past that it is cut at the tail.
    QFont font = valueFont();
    // In a cell 100 wide, 88 is available: a value 100 wide is drawn at scale 0.88, while one 120
    // wide would need 0.73, stops at 0.8 and is then elided.
    const double natural = QFontMetricsF(font).horizontalAdvance(m_cell.value);
    if (natural > available)
        font = valueFont(std::max(minValueScale, available / natural));
    // Measured at full size even when the value shrinks, so the label keeps its height in the
    // cell.
    const QFontMetricsF vm(valueFont()), lm(labelFont());
    const double top = (height() - (vm.height() + lineGap + lm.height())) / 2;

    p.setFont(font);
    p.setPen(inkFor(m_cell.ink).resolve(this));
    const QFontMetricsF fm(font);
    const QString value = fm.elidedText(m_cell.value, Qt::ElideRight, available);
    const QRectF valueRect(sidePadding, top, available, vm.height());
    p.drawText(valueRect, Qt::AlignCenter, value);

    p.setFont(labelFont());
    p.setPen(GantrixTheme::muted().resolve(this));
    const QString label = lm.elidedText(m_cell.label, Qt::ElideRight, available);
    p.drawText(QRectF(sidePadding, top + vm.height() + lineGap, available, lm.height()), Qt::AlignCenter, label);
}

} // namespace gantrix
