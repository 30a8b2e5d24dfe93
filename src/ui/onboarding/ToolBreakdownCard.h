#pragma once

#include "core/onboarding/OnboardingRules.h"
#include "ui/platform/DynamicColor.h"

#include <QWidget>

#include <functional>

namespace gantrix {

class FitPairLayout;
class TraySegmentedControl;

// The colour of a coding tool in the breakdown, by its exact agent id.
DynamicColor toolColor(const QString &agentId);

// The strip of ticks, coloured by tool.
class ToolTickStrip : public QWidget
{
    Q_OBJECT
public:
    explicit ToolTickStrip(QWidget *parent = nullptr);
    void setTicks(QList<DynamicColor> colors);
    const QList<DynamicColor> &ticks() const { return m_ticks; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DynamicColor> m_ticks;
};

// The usage and savings of each coding tool in one measure: the tick strip with its legend,
// then one row per tool with a usage bar and figures.
class ToolBreakdownCard : public QWidget
{
    Q_OBJECT
public:
    ToolBreakdownCard(const UsageScanReport &report, UsageBreakdownMetric metric, bool compact, bool narrow,
        std::function<void(UsageBreakdownMetric)> onMetric, QWidget *parent = nullptr);

    ToolTickStrip *strip() const { return m_strip; }
    TraySegmentedControl *metricControl() const { return m_metric; }
    // Whether the header holds the title and the control on one line (as last laid out).
    bool headerIsRow() const;

private:
    FitPairLayout *m_header;
    ToolTickStrip *m_strip;
    TraySegmentedControl *m_metric;
};

} // namespace gantrix
