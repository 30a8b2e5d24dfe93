/*
 * Paints a rounded panel from colours given at construction, with an optional border and shadow.
 * The colours are kept as DynamicColor and resolved in each paint, so the panel follows an
 * appearance change without being rebuilt.
 */
#pragma once

#include "ui/platform/DynamicColor.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QPainter>
#include <QWidget>
#include <optional>

namespace gantrix::hudview {

constexpr struct
{
    double shadowBlur = 2;
    QPointF shadowOffset{0, 1};
    double strokeWidth = 0.5;
} kFrameMetrics;

// A rounded panel painted with theme tokens: the card, the command block, the error line.
class HudFrame : public QWidget
{
public:
    HudFrame(
        double radius, DynamicColor fill, std::optional<DynamicColor> stroke, bool shadow, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
        , m_shadow(shadow)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        if (m_shadow)
            Paint::shadow(&p, r, m_radius, GantrixTheme::cardShadow().resolve(this), kFrameMetrics.shadowBlur,
                kFrameMetrics.shadowOffset);
        // The fill comes after the shadow so that it covers whatever part lies under the panel,
        // and the stroke comes last so that the fill does not hide it. An empty m_stroke means no
        // border.
        Paint::fill(&p, Paint::rounded(r, m_radius), m_fill.resolve(this));
        if (m_stroke)
            Paint::strokeInside(&p, r, m_radius, m_stroke->resolve(this), kFrameMetrics.strokeWidth);
    }

private:
    double m_radius;
    DynamicColor m_fill;
    std::optional<DynamicColor> m_stroke;
    bool m_shadow;
};

} // namespace gantrix::hudview
