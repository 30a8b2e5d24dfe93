#pragma once

#include "core/foundation/SoftTone.h"

#include <QWidget>

namespace gantrix {

class AnimatedValue;

// The glyph's disc diameter; the mark and its stroke are drawn to it.
struct StrokeCheckmarkStyle
{
    double size = 22;
};

// The round outcome glyph: a tick or cross that draws itself in, or a lock or clock that
// fades and grows in, on a disc in the tone's fill.
class StrokeCheckmark : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { checkmark, cross, lock, timeout };

    StrokeCheckmark(
        const StrokeCheckmarkStyle &style, SoftTone tone, bool animate, Kind kind, QWidget *parent = nullptr);

    void setKind(Kind kind);
    void setTone(SoftTone tone);
    Kind kind() const { return m_kind; }
    // How much of the stroked mark is drawn (0..1).
    double trimEnd() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool shouldAnimate() const;
    void playEntrance();

    double m_size;
    SoftTone m_tone;
    bool m_animate;
    Kind m_kind;
    AnimatedValue *m_progress;
};

} // namespace gantrix
