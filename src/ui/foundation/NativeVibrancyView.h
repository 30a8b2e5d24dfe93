#pragma once

#include "ui/platform/DynamicColor.h"

#include <QWidget>

namespace gantrix {

// The translucent backdrop behind the popover. The desktop offers no blurred material to
// an app here, so it is a translucent tint of the window background that keeps the
// design's layering; the material names are kept for a platform that has them.
class NativeVibrancyView : public QWidget
{
    Q_OBJECT
public:
    enum class Material { popover, menu, sidebar, hudWindow, underWindowBackground };
    enum class BlendingMode { behindWindow, withinWindow };

    explicit NativeVibrancyView(Material material = Material::popover,
        BlendingMode blending = BlendingMode::behindWindow, QWidget *parent = nullptr);
    void setMaterial(Material material);
    void setBlendingMode(BlendingMode mode);

    // The colour the view fills itself with, for a window that draws the material itself.
    static DynamicColor tint(Material material, BlendingMode blending);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Material m_material;
    BlendingMode m_blending;
};

} // namespace gantrix
