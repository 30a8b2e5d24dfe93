#pragma once

#include "core/foundation/ControlRules.h"
#include "core/foundation/SoftTone.h"
#include "ui/foundation/ShapedText.h"

#include <QWidget>

#include <optional>

namespace gantrix {

class AnimatedValue;

// How a badge looks beyond its text and tone; call sites name the fields they change.
struct SoftBadgeStyle
{
    SoftBadgeSize size = SoftBadgeSize::md;
    bool leadingDot = false;
    bool livePulse = false;
    std::optional<int> count = std::nullopt;
    bool bordered = false;
};

// The named badge styles views share.
namespace badges {
// A status word with its dot.
inline constexpr SoftBadgeStyle kDot{.leadingDot = true};
// The small badge of cards and rows: plain, with a dot, outlined, and a count (outlined, 0 until set).
inline constexpr SoftBadgeStyle kSmall{.size = SoftBadgeSize::sm};
inline constexpr SoftBadgeStyle kSmallDot{.size = SoftBadgeSize::sm, .leadingDot = true};
inline constexpr SoftBadgeStyle kSmallBordered{.size = SoftBadgeSize::sm, .bordered = true};
inline constexpr SoftBadgeStyle kSmallCount{.size = SoftBadgeSize::sm, .count = 0, .bordered = true};
inline constexpr SoftBadgeStyle kSmallCountPlain{.size = SoftBadgeSize::sm, .count = 0};
inline constexpr SoftBadgeStyle kSmallDotBordered{.size = SoftBadgeSize::sm, .leadingDot = true, .bordered = true};
} // namespace badges

// The tone pill: a status word or a count, optionally with a dot and a live halo (which
// pulses for warning and danger unless motion is reduced or settled).
class SoftBadge : public QWidget
{
    Q_OBJECT
public:
    explicit SoftBadge(const QString &text, SoftTone tone, const SoftBadgeStyle &style = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setTone(SoftTone tone);
    void setCount(std::optional<int> count);
    void setLivePulse(bool on);
    void setLeadingDot(bool on);
    void setBordered(bool on);

    QString displayLabel() const { return softBadgeLabel(m_text, m_count); }
    bool shouldAnimateHalo() const;
    SoftTone tone() const { return m_tone; }
    bool bordered() const { return m_bordered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshHalo();
    SoftBadgeMetrics metrics() const;

    QString m_text;
    SoftTone m_tone;
    SoftBadgeSize m_size;
    bool m_leadingDot;
    bool m_livePulse;
    std::optional<int> m_count;
    bool m_bordered;
    AnimatedValue *m_halo; // 0 at rest, 1 fully expanded
    ShapedText m_shaped;
};

} // namespace gantrix
