/*
 * Paints a fixed-size tile in three layers, fill, border and symbol, with the colours resolved
 * against the widget at each paint and not stored.
 */
#include "ui/commandcenter/overview/IconTile.h"

#include "ui/platform/Symbols.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QPainter>

namespace gantrix {

namespace {

constexpr struct
{
    int tileSide = 24;
    double cornerRadius = 7;
    double borderWidth = 0.5;
    double symbolSize = 11.5;
} kMetrics{};

} // namespace

IconTile::IconTile(const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    setFixedSize(sizeHint());
}

QSize IconTile::sizeHint() const
{
    return QSize(kMetrics.tileSide, kMetrics.tileSide);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    Paint::fill(&p, Paint::rounded(r, kMetrics.cornerRadius), GantrixTheme::surface().resolve(this));
    // Painted after the fill, which would otherwise cover it. The line runs inside the tile's
    // edge, so the widget's bounds do not clip it.
    Paint::strokeInside(&p, r, kMetrics.cornerRadius, GantrixTheme::border().resolve(this), kMetrics.borderWidth);
    Symbols::paint(&p, r, m_symbol, GantrixTheme::muted().resolve(this), kMetrics.symbolSize);
}

} // namespace gantrix
