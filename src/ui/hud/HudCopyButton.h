/*
 * Paints a small icon button whose symbol and colour depend on a copied flag. The button does no
 * copying and never resets the flag itself: its owner handles the click and calls setCopied, which
 * stores the state and asks for a repaint.
 */
#pragma once

#include "ui/platform/Symbols.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QAbstractButton>
#include <QPainter>

namespace gantrix::hudview {

constexpr struct
{
    int buttonSize = 22;
    double hoverRadius = 5;
    double pressedOpacity = 0.7;
    double symbolSize = 11;
} kCopyButtonMetrics;

// The copy button beside the command: a symbol on a hover tint.
class HudCopyButton : public QAbstractButton
{
public:
    explicit HudCopyButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFixedSize(kCopyButtonMetrics.buttonSize, kCopyButtonMetrics.buttonSize);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setToolTip(QStringLiteral("Copy command"));
        setAccessibleName(QStringLiteral("Copy command"));
    }
    void setCopied(bool copied)
    {
        m_copied = copied;
        // QAbstractButton knows nothing of this flag, so without the request the old symbol would
        // stay until something else caused a paint.
        update();
    }
    bool copied() const { return m_copied; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            Paint::fill(&p, Paint::rounded(QRectF(rect()), kCopyButtonMetrics.hoverRadius),
                GantrixTheme::hoverBg().resolve(this));
        // Set after the hover tint is drawn, so a press dims the symbol and leaves the tint at
        // full strength.
        p.setOpacity(isDown() ? kCopyButtonMetrics.pressedOpacity : 1.0);
        const QColor c
            = m_copied ? toneColors(SoftTone::success).ink.resolve(this) : GantrixTheme::muted().resolve(this);
        Symbols::paint(&p, QRectF(rect()), m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), c,
            kCopyButtonMetrics.symbolSize);
    }

private:
    bool m_copied = false;
};

} // namespace gantrix::hudview
