#include "ui/commandcenter/overview/IconTile.h"

#include "ui/platform/Symbols.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QPainter>

namespace gantrix {

IconTile::IconTile(const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    setFixedSize(24, 24);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    Paint::fill(&p, Paint::rounded(r, 7), GantrixTheme::surface().resolve(this));
    Paint::strokeInside(&p, r, 7, GantrixTheme::border().resolve(this), 0.5);
    Symbols::paint(&p, r, m_symbol, GantrixTheme::muted().resolve(this), 11.5);
}

} // namespace gantrix
