/*
 * Paints a card's rounded surface and border from a cached pixmap, which is drawn again only when
 * the pixel size, the device ratio or the dark setting differs from the cached one.
 */
#include "commandcenter/overview/DashboardCard.h"

#include "platform/Appearance.h"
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
    const double ratio = p.device()->devicePixelRatioF();
    const bool dark = Appearance::isDark(this);
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A 200 by 100 card at ratio 1.5 needs 300 by 150 pixels. The ratio is compared too, because a
    // 300 by 150 card at ratio 1 has the same pixel size.
    if (m_background.size() != pixels || m_background.devicePixelRatio() != ratio || m_backgroundDark != dark) {
        m_background = QPixmap(pixels);
        m_background.setDevicePixelRatio(ratio);
        // A new pixmap starts with undefined content, and the corners outside the rounding must
        // stay see-through.
        m_background.fill(Qt::transparent);
        QPainter bg(&m_background);
        bg.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        Paint::fill(&bg, Paint::rounded(r, cornerRadius), GantrixTheme::surface().resolve(dark));
        Paint::strokeInside(&bg, r, cornerRadius, GantrixTheme::border().resolve(dark), borderWidth);
        m_backgroundDark = dark;
    }
    p.drawPixmap(0, 0, m_background);
}

} // namespace gantrix
