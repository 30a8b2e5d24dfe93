#include "commandcenter/overview/DashboardCard.h"

#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QPainter>

namespace gantrix {

DashboardCard::DashboardCard(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DashboardCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    Paint::fill(&p, Paint::rounded(r, cornerRadius), GantrixTheme::surface().resolve(this));
    Paint::strokeInside(&p, r, cornerRadius, GantrixTheme::border().resolve(this), borderWidth);
}

} // namespace gantrix
