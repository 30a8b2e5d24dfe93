#pragma once

#include "core/foundation/ActivityRules.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/ShapedText.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace gantrix {

// The smoothed activity curve with grid lines, tone dots, a hover marker and a tooltip.
// It reports every change of the hovered point.
class ActivitySparklineView : public QWidget
{
    Q_OBJECT
public:
    using HoverCallback = std::function<void(const std::optional<SparkPoint> &)>;

    ActivitySparklineView(QList<SparkPoint> points, double height, bool showsTooltip, HoverCallback onHoverPoint = {},
        QWidget *parent = nullptr);

    // New points (by value) clear the hover and report none, even when nothing was hovered.
    void setPoints(QList<SparkPoint> points);
    const QList<SparkPoint> &points() const { return m_points; }
    std::optional<int> hoveredIndex() const { return m_hovered; }
    // What the pointer at `x` (view coordinates) hovers; tests drive hover through it too.
    void hoverAt(double x);
    void clearHover();
    // How many times the curve and its fill were drawn afresh rather than copied.
    int curveRenders() const { return m_curveLayer.renders(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<SparkPoint> m_points;
    double m_height;
    bool m_showsTooltip;
    HoverCallback m_onHover;
    std::optional<int> m_hovered;
    // Stroking and filling the curve is most of a paint: the grid is kept per size, scale and
    // appearance, the curve and its fill per points too; hover marks are drawn over them.
    std::optional<CurveSamples> m_curve;
    // What the curve layer shows of the points: their dates, values and tones (not their texts).
    QByteArray m_curveKey;
    Paint::LayerCache m_gridLayer;
    Paint::LayerCache m_curveLayer;
};

// The row of time labels under a sparkline.
class ActivityTimeAxis : public QWidget
{
    Q_OBJECT
public:
    ActivityTimeAxis(QList<SparkPoint> points, int intervals, QWidget *parent = nullptr);
    void setPoints(QList<SparkPoint> points);
    QStringList labels() const { return m_labels; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SparkPoint> m_points;
    int m_intervals;
    // Formatting dates in local time is slow: the labels are made when the points change.
    QStringList m_labels;
    // The labels as last painted: their widths and shaped texts.
    QStringList m_measured;
    QList<double> m_widths;
    std::vector<ShapedText> m_shaped;
};

} // namespace gantrix
