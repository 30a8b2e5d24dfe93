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

void NativeVibrancyView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double opacity = m_blending == BlendingMode::withinWindow ? 0.9 : 0.94;
    const DynamicColor &base = m_material == Material::sidebar ? GantrixTheme::sidebarBg() : GantrixTheme::windowBg();
    p.fillRect(rect(), base.opacity(opacity).resolve(this));
}

} // namespace gantrix
