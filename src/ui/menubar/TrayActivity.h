#pragma once

#include "core/menubar/PopoverRules.h"
#include "core/foundation/ActivityRules.h"

#include <QAbstractButton>

#include <optional>

namespace gantrix {

class ActivitySparklineView;
class ActivityTimeAxis;
class GantrixLabel;
class SymbolLabel;

// The activity strip under the key figures: a heading with the window's command count, the
// smoothed activity curve with its time labels, and a read-out of the point under the pointer. The
// whole strip is one button that opens the Overview.
class TrayActivity : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TrayActivity(QWidget *parent = nullptr);

    // Updated in place on each publish; a new list of points clears the hover (the curve reports it).
    void setData(const QList<SparkPoint> &points, quint64 commands, const QString &window);

    const menubar::ActivityHeading &heading() const { return m_heading; }
    ActivitySparklineView *sparkline() const { return m_sparkline; }
    ActivityTimeAxis *axis() const { return m_axis; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(const std::optional<SparkPoint> &point);
    void syncHeading();

    QList<SparkPoint> m_points;
    quint64 m_commands = 0;
    QString m_window;
    std::optional<SparkPoint> m_hovered;
    menubar::ActivityHeading m_heading;

    GantrixLabel *m_title;
    GantrixLabel *m_windowText;
    GantrixLabel *m_value;
    SymbolLabel *m_arrow;
    QWidget *m_curve;
    ActivitySparklineView *m_sparkline;
    ActivityTimeAxis *m_axis;
};

} // namespace gantrix
