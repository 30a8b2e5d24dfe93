/*
 * Paints a small status capsule that fades and grows into view without ever leaving its layout.
 * set stores which label to use and starts the animation when the wanted visibility changes;
 * paintEvent turns the animated value into opacity and scale. sizeHint reserves room for the wider
 * of the two labels, so switching between them does not move the neighbours.
 */
#pragma once

#include "core/hud/HudText.h"
#include "ui/platform/Symbols.h"
#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

namespace gantrix::hudview {

constexpr struct
{
    int pillHeight = 18;
    int horizontalPadding = 6;
    double symbolSize = 9.5;
    double symbolGap = 3.5;
    double entranceScale = 0.94; // it grows from here while it fades in
    double entranceGrowth = 0.06; // to full size
} kPausePillMetrics;

constexpr TextStyle kPausePillText{10.5, QFont::Medium};

// "Paused" or "Password" (the desktop's check running) in a capsule; it keeps its place in the row when hidden, and
// grows from 0.94 while it fades in (fades only, under Reduce Motion).
class HudPausePill : public QWidget
{
public:
    explicit HudPausePill(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_shown(new AnimatedValue(this))
    {
        setFixedHeight(kPausePillMetrics.pillHeight);
    }
    void set(bool visible, bool touchId, bool reduceMotion)
    {
        m_touchId = touchId;
        m_reduceMotion = reduceMotion;
        // Compares with the target, not the current value, so repeating the same request in
        // mid-fade does not restart the animation.
        if (m_shown->target() != (visible ? 1.0 : 0.0))
            m_shown->animateTo(
                visible ? 1.0 : 0.0, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::Fade));
        // The label can change while the visibility stays the same, and then no animation runs to
        // cause a repaint.
        update();
    }
    // Reports the wanted state: it turns false as soon as a fade-out starts, while the pill is
    // still partly drawn.
    bool isShown() const { return m_shown->target() > 0; }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(gantrixFont(kPausePillText));
        const double text = std::max(fm.horizontalAdvance(QStringLiteral("Paused")),
            fm.horizontalAdvance(HudText::presencePauseLabel()) + Symbols::boxSize(kPausePillMetrics.symbolSize)
                + kPausePillMetrics.symbolGap);
        // Rounded up so that the text is not clipped: a content width of 41.2 gives 42 + 2 * 6 =
        // 54.
        return {int(std::ceil(text)) + 2 * kPausePillMetrics.horizontalPadding, kPausePillMetrics.pillHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double shown = m_shown->value();
        if (shown <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(shown);
        const QFont font = gantrixFont(kPausePillText);
        const QFontMetricsF fm(font);
        const QString label = m_touchId ? HudText::presencePauseLabel() : QStringLiteral("Paused");
        const double symbol
            = m_touchId ? Symbols::boxSize(kPausePillMetrics.symbolSize) + kPausePillMetrics.symbolGap : 0;
        // Measured for the current label, so the capsule can be narrower than the widget; it is
        // drawn from the left edge.
        const double w = fm.horizontalAdvance(label) + symbol + 2 * kPausePillMetrics.horizontalPadding;
        const double height = kPausePillMetrics.pillHeight;
        const QRectF pill(0, 0, w, height);
        // At shown 0.5 the scale is 0.94 + 0.06 * 0.5 = 0.97, and at 1 it reaches full size.
        const double scale
            = m_reduceMotion ? 1.0 : kPausePillMetrics.entranceScale + kPausePillMetrics.entranceGrowth * shown;
        // Moving the origin to the pill's centre and back makes it grow evenly from the middle,
        // not from its top-left corner.
        p.translate(pill.center());
        p.scale(scale, scale);
        p.translate(-pill.center());
        Paint::fill(&p, Paint::capsule(pill),
            m_touchId ? toneColors(SoftTone::info).fill.resolve(this) : GantrixTheme::hoverBg().resolve(this));
        const QColor ink
            = m_touchId ? toneColors(SoftTone::info).ink.resolve(this) : GantrixTheme::muted().resolve(this);
        double x = kPausePillMetrics.horizontalPadding;
        if (m_touchId) {
            Symbols::paint(&p, QRectF(x, 0, Symbols::boxSize(kPausePillMetrics.symbolSize), height),
                QStringLiteral("touchid"), ink, kPausePillMetrics.symbolSize);
            // symbol already includes the gap, so the text starts past both the box and the gap.
            x += symbol;
        }
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(x, 0, w - x, height), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

private:
    AnimatedValue *m_shown;
    bool m_touchId = false;
    bool m_reduceMotion = false;
};

} // namespace gantrix::hudview
