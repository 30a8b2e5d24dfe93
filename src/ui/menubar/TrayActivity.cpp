/*
 * Builds a clickable strip with a heading above a sparkline and its time axis, and keeps the
 * heading in step with the data and the pointer. setData() stores the figures and passes changed
 * points to the curve; the curve reports the point under the pointer to setHovered(). Both end in
 * syncHeading(), the one place that writes the heading's labels, from the stored members alone.
 * Those members therefore have to be up to date before anything that can trigger a hover report.
 */
#include "ui/menubar/TrayActivity.h"

#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/ActivitySparkline.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/GantrixType.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr int stripVerticalPadding = 8;
constexpr int headingInset = 10; // the heading and the time axis, from both sides
constexpr int headingSpacing = 5;
constexpr double valueMinScale = 0.9; // the figure shrinks this far before it is cut
constexpr int sparklineInset = 3;

constexpr TextStyle kTitleText{11.5, QFont::Medium};
constexpr TextStyle kRowText{11, QFont::Normal, 0, true};
constexpr SymbolStyle kArrowSymbol{.pointSize = 9};

} // namespace

TrayActivity::TrayActivity(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("trayActivity"));
    setCursor(Qt::PointingHandCursor);
    // The strip can be reached with the Tab key, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(QStringLiteral("Open Overview"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, stripVerticalPadding, 0, stripVerticalPadding);
    column->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(headingInset, 0, headingInset, 0);
    heading->setSpacing(headingSpacing);
    const QFont rowFont = gantrixFont(kRowText);
    m_title = new GantrixLabel(gantrixFont(kTitleText), GantrixTheme::ink(), this);
    m_windowText = new GantrixLabel(rowFont, GantrixTheme::muted(), this);
    m_value = new GantrixLabel(rowFont, GantrixTheme::muted(), this);
    m_value->setMinimumScale(valueMinScale);
    m_value->setElideMode(Qt::ElideRight);
    m_title->setElideMode(Qt::ElideRight);
    m_arrow = new SymbolLabel(QStringLiteral("arrow.up.right"), kArrowSymbol, GantrixTheme::muted(), this);
    heading->addWidget(m_title);
    heading->addWidget(m_windowText);
    heading->addStretch(1);
    heading->addWidget(m_value, 0, Qt::AlignRight | Qt::AlignVCenter);
    heading->addWidget(m_arrow);
    column->addLayout(heading);

    // The sparkline and the axis share one container, so a single call shows or hides both.
    m_curve = new QWidget(this);
    auto *curve = new QVBoxLayout(m_curve);
    curve->setContentsMargins(0, 0, 0, 0);
    curve->setSpacing(0);
    // The callback can run inside setPoints(), not just on pointer moves, so setHovered() must
    // cope with being called in the middle of setData().
    m_sparkline = new ActivitySparklineView(
        {}, 58, false, [this](const std::optional<SparkPoint> &point) { setHovered(point); }, m_curve);
    auto *sparkPad = new QHBoxLayout;
    sparkPad->setContentsMargins(sparklineInset, 0, sparklineInset, 0);
    sparkPad->addWidget(m_sparkline);
    curve->addLayout(sparkPad);
    m_axis = new ActivityTimeAxis({}, 2, m_curve);
    auto *axisPad = new QHBoxLayout;
    axisPad->setContentsMargins(headingInset, 0, headingInset, 0);
    axisPad->addWidget(m_axis);
    curve->addLayout(axisPad);
    column->addWidget(m_curve);
    m_curve->hide();
    // Gives the labels and the accessible name their text for the state without data, before the
    // first setData().
    syncHeading();
}

void TrayActivity::setData(const QList<SparkPoint> &points, quint64 commands, const QString &window)
{
    m_commands = commands;
    m_window = window;
    // Equal points leave the curve alone, so a publish that only changes the count does not
    // disturb the hover. m_points is assigned before setPoints() because the hover report reads it
    // through syncHeading().
    if (points != m_points) {
        m_points = points;
        m_sparkline->setPoints(points); // clears the hover, which it reports
        m_axis->setPoints(points);
        m_curve->setVisible(!points.isEmpty());
    }
    // Needed even after a hover report, since the count or the window can change while the points
    // stay the same.
    syncHeading();
}

void TrayActivity::setHovered(const std::optional<SparkPoint> &point)
{
    m_hovered = point;
    syncHeading();
}

void TrayActivity::syncHeading()
{
    std::optional<menubar::HoveredPoint> hovered;
    if (m_hovered)
        hovered = menubar::HoveredPoint{m_hovered->label, m_hovered->detail};
    m_heading = menubar::activityHeading(hovered, !m_points.isEmpty(), m_commands, m_window);
    m_title->setText(m_heading.title);
    m_windowText->setText(m_heading.windowText);
    // A hidden label also gives up its spacing in the row, so an empty window text leaves no gap.
    m_windowText->setVisible(!m_heading.windowText.isEmpty());
    m_value->setText(m_heading.value);
    // The name depends on the window and not on the hovered point, so it does not change as the
    // pointer moves.
    setAccessibleName(menubar::activityAccessibleLabel(m_window));
}

QSize TrayActivity::sizeHint() const
{
    // The hint follows the layout, and the vertical policy is Fixed, so the strip gets lower when
    // the curve is hidden.
    return layout()->sizeHint();
}

QSize TrayActivity::minimumSizeHint() const
{
    return layout()->minimumSize();
}

// QAbstractButton leaves this function pure virtual, so it has to be defined even though it paints
// nothing.
void TrayActivity::paintEvent(QPaintEvent *)
{
    // A plain button: no chrome of its own, the children draw everything.
}

} // namespace gantrix
