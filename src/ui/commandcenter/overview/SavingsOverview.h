#pragma once

#include "core/engine/StatusRecords.h"
#include "core/foundation/ActivityRules.h"
#include "ui/foundation/ActivitySparkline.h"

#include <QPointer>

#include "ui/commandcenter/overview/DashboardCard.h"

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace gantrix {

class ActivitySparklineView;
class ActivityTimeAxis;
class GantrixLabel;
class SavingsAmountLabel;

// One of the three figures beside the amount: a title above a value, a hairline on its leading
// edge, and its own tooltip.
class SavingsMetricTile : public QWidget
{
    Q_OBJECT
public:
    SavingsMetricTile(const QString &title, QWidget *parent = nullptr);
    void setValue(const QString &value, const QString &tooltip);
    void setLeadingPadding(double padding);
    QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    GantrixLabel *m_title;
    GantrixLabel *m_value;
};

// The dashboard's first card: the estimated money and tokens saved, compression, secrets and
// threats, and the window's activity curve with its time axis. Pointing at the curve shows the
// point's label in place of the command count.
class SavingsOverview : public DashboardCard
{
    Q_OBJECT
public:
    explicit SavingsOverview(QWidget *parent = nullptr);

    // Changes only what differs: an unchanged curve keeps its hover.
    void setData(
        const MeasuredTotals &totals, const QString &amount, const QList<SparkPoint> &points, const QString &window);
    void setContentWidth(double width);

    bool isNarrow() const { return m_narrow; }
    const std::optional<SparkPoint> &hovered() const { return m_hovered; }
    QString readout() const;
    ActivitySparklineView *sparkline() const { return m_sparkline; }
    SavingsAmountLabel *amountLabel() const { return m_amount; }
    QWidget *tileGroup() const { return m_tiles; }
    const QList<SavingsMetricTile *> &metricTiles() const { return m_metricTiles; }

private:
    void applyLayout();
    void rebuildCurve();
    void setHovered(const std::optional<SparkPoint> &point);
    void syncReadout();

    MeasuredTotals m_totals;
    QList<SparkPoint> m_points;
    QString m_window;
    bool m_hasWindow = false;
    double m_width = 760;
    bool m_narrow = false;
    std::optional<SparkPoint> m_hovered;

    QVBoxLayout *m_column;
    QBoxLayout *m_topRow;
    QWidget *m_top;
    QWidget *m_savings;
    SavingsAmountLabel *m_amount;
    GantrixLabel *m_tokens;
    QWidget *m_tiles;
    QList<SavingsMetricTile *> m_metricTiles;
    QWidget *m_header;
    GantrixLabel *m_readout;
    QVBoxLayout *m_curveBox;
    QVBoxLayout *m_axisBox;
    QPointer<ActivitySparklineView> m_sparkline;
    QPointer<ActivityTimeAxis> m_axis;
};

} // namespace gantrix
