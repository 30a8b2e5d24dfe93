/*
 * Fills a widget with a translucent theme colour, computed by tint() and resolved for the widget's
 * appearance at each paint.
 */
#include "ui/foundation/NativeVibrancyView.h"

#include "ui/foundation/GantrixTheme.h"

#include <QPainter>

namespace gantrix {

NativeVibrancyView::NativeVibrancyView(Material material, BlendingMode blending, QWidget *parent)
    : QWidget(parent)
    , m_material(material)
    , m_blending(blending)
{ }

void NativeVibrancyView::setMaterial(Material material)
{
    m_material = material;
    update();
}

void NativeVibrancyView::setBlendingMode(BlendingMode mode)
{
    m_blending = mode;
    update();
}

// Only the sidebar material has its own base colour; the others share the window background, so
// switching among them looks the same. Blending affects only the opacity.
DynamicColor NativeVibrancyView::tint(Material material, BlendingMode blending)
{
    const double opacity = blending == BlendingMode::withinWindow ? 0.9 : 0.94;
    const DynamicColor &base = material == Material::sidebar ? GantrixTheme::sidebarBg() : GantrixTheme::windowBg();
    return base.opacity(opacity);
}

void NativeVibrancyView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), tint(m_material, m_blending).resolve(this));
}

} // namespace gantrix
