#pragma once

#include "ui/commandcenter/overview/DashboardCard.h"
#include "ui/commandcenter/overview/KeyedRows.h"
#include "core/commandcenter/overview/OverviewRules.h"
#include "ui/platform/DynamicColor.h"

#include <functional>
#include <optional>

class QVBoxLayout;

namespace gantrix {

class GantrixLabel;
class OverviewLinkButton;
class ContextSplit;

// The colour of a slice on screen.
DynamicColor chartColor(OverviewRules::ChartColor color);

// The proportional bar: one segment per slice above 0, 3 pt apart; the segments of the slices
// not hovered are dimmed while one is.
class ContextSplitBar : public QWidget
{
    Q_OBJECT
public:
    explicit ContextSplitBar(ContextSplit *owner);
    QSize sizeHint() const override;
    // The slice under `x`, none over a gap or an empty bar.
    std::optional<QString> sliceAt(double x) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    ContextSplit *m_owner;
};

// One legend row: the slice's dot, label and figure; pointing at it dims the other segments.
class ContextSplitLegendRow : public QWidget
{
    Q_OBJECT
public:
    explicit ContextSplitLegendRow(ContextSplit *owner);
    void setSlice(const OverviewRules::TickSlice &slice);
    const OverviewRules::TickSlice &slice() const { return m_slice; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ContextSplit *m_owner;
    OverviewRules::TickSlice m_slice;
    GantrixLabel *m_label;
    GantrixLabel *m_value;
};

// "Context & Firewall Split": the quantities of the window in one bar, a legend with each exact
// figure, and the "Audit Log" link.
class ContextSplit : public DashboardCard
{
    Q_OBJECT
public:
    explicit ContextSplit(std::function<void()> openAudit, QWidget *parent = nullptr);

    void setSlices(const QList<OverviewRules::TickSlice> &slices);
    const QList<OverviewRules::TickSlice> &slices() const { return m_slices; }

    const std::optional<QString> &hovered() const { return m_hovered; }
    void setHovered(const std::optional<QString> &id);

    ContextSplitBar *bar() const { return m_bar; }
    const QList<ContextSplitLegendRow *> &legendRows() const { return m_legend.rows(); }
    OverviewLinkButton *auditLink() const { return m_auditLink; }

private:
    std::function<void()> m_openAudit;
    QList<OverviewRules::TickSlice> m_slices;
    std::optional<QString> m_hovered;
    OverviewLinkButton *m_auditLink;
    ContextSplitBar *m_bar;
    QVBoxLayout *m_legendBox;
    KeyedRows<ContextSplitLegendRow> m_legend;
};

} // namespace gantrix
