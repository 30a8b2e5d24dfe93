/*
 * Paints one line of text that rolls upwards from the previous amount to the new one. setAmount
 * keeps both strings and drives m_roll from 0 to 1, and paintEvent derives the offset and opacity
 * of both from that one value. The size hints are measured with the unscaled font that setFontSize
 * chose; shrinking and eliding happen only while painting, so they never feed back into the
 * layout.
 */
#include "ui/commandcenter/overview/SavingsAmountLabel.h"

#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace gantrix {

namespace {

constexpr double kMinimumScale = 0.62;
constexpr double kRollTravel = 0.6; // of the label's height, for the amount leaving and the one arriving
// The amount's style; its size follows the card's width.
constexpr TextStyle kAmountText{31, QFont::DemiBold, -0.85, true};

} // namespace

SavingsAmountLabel::SavingsAmountLabel(QWidget *parent)
    : QWidget(parent)
    , m_roll(new AnimatedValue(this, 1))
{
    setFontSize(kAmountText.size);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SavingsAmountLabel::setFontSize(double size)
{
    TextStyle style = kAmountText;
    style.size = size;
    m_font = gantrixFont(style);
    updateGeometry();
    update();
}

void SavingsAmountLabel::setAmount(const QString &amount)
{
    if (amount == m_amount)
        return;
    m_previous = m_amount;
    m_amount = amount;
    setAccessibleName(amount);
    const auto preset = GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::None);
    // The first amount has no predecessor to roll from, so it appears at once, as does any amount
    // when no preset is given.
    if (preset && !m_previous.isEmpty()) {
        m_roll->setImmediately(0);
        m_roll->animateTo(1, preset);
    } else {
        m_roll->setImmediately(1);
    }
    updateGeometry();
    update();
}

bool SavingsAmountLabel::isRolling() const
{
    return m_roll->isRunning();
}

QSize SavingsAmountLabel::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    return QSize(int(std::ceil(fm.horizontalAdvance(m_amount))) + 1, int(std::ceil(fm.height())));
}

QSize SavingsAmountLabel::minimumSizeHint() const
{
    const QFontMetricsF fm(m_font);
    const double full = fm.horizontalAdvance(m_amount);
    // Takes the smaller of the two widths, so a short amount asks for no more room than it can
    // use.
    return QSize(int(std::ceil(std::min(full * kMinimumScale, fm.horizontalAdvance(QStringLiteral("$0…"))))),
        int(std::ceil(fm.height())));
}

void SavingsAmountLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = GantrixTheme::ink().resolve(this);
    const auto drawLine = [&](const QString &text, double dy, double opacity) {
        if (text.isEmpty() || opacity <= 0)
            return;
        QFont f = m_font;
        const double full = QFontMetricsF(f).horizontalAdvance(text);
        // A 100 px text in an 80 px label is scaled by 0.8. In a 50 px label the ratio 0.5 is held
        // at 0.62, and the remaining overflow is elided below.
        if (full > width() && full > 0) {
            const double scale = std::max(kMinimumScale, width() / full);
            f.setPointSizeF(m_font.pointSizeF() * scale);
        }
        const QFontMetricsF fm(f);
        const QString shown = fm.elidedText(text, Qt::ElideRight, width());
        QColor c = ink;
        c.setAlphaF(c.alphaF() * opacity);
        p.setFont(f);
        p.setPen(c);
        const double baseline = (height() - fm.height()) / 2 + fm.ascent() + dy;
        p.drawText(QPointF(0, baseline), shown);
    };
    // At t = 0.25 in a 40 px high label the travel is 24 px: the old amount sits 6 px up at 75 %
    // opacity, the new one 18 px down at 25 %.
    const double t = m_roll->value();
    const double travel = height() * kRollTravel;
    if (t < 1)
        drawLine(m_previous, -travel * t, 1 - t);
    drawLine(m_amount, travel * (1 - t), t);
}

} // namespace gantrix
