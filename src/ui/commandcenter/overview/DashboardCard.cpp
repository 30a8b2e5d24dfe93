#include "ui/commandcenter/overview/DashboardCard.h"

#include "ui/platform/Appearance.h"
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
    const bool dark = Appearance::isDark(this);
    m_background.draw(&p, size(), dark, {}, [&](QPainter *bg) {
        const QRectF r = rect();
        Paint::fill(bg, Paint::rounded(r, cornerRadius), GantrixTheme::surface().resolve(dark));
        Paint::strokeInside(bg, r, cornerRadius, GantrixTheme::border().resolve(dark), borderWidth);
    });
}

} // namespace gantrix
