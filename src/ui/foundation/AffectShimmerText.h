#pragma once

#include "ui/foundation/GantrixType.h"

#include <QFont>
#include <QWidget>

class QTimer;

namespace gantrix {

// The line's text style and how long one pass of the band takes.
struct ShimmerTextStyle
{
    TextStyle text{12, QFont::Medium, -0.08};
    double sweepSeconds = 1.6;
};

// A muted status line whose letters darken under a sweeping band while work runs (plain
// muted text under Reduce Motion and in previews).
class AffectShimmerText : public QWidget
{
    Q_OBJECT
public:
    AffectShimmerText(const QString &text, const ShimmerTextStyle &style, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    bool isSweeping() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    double m_duration;
    QTimer *m_clock;
};

} // namespace gantrix
