/*
 * Draws the setup flow's step indicator as a row of custom-painted buttons joined by short lines.
 * The stepper builds one item per entry of allSteps and a line after each one but permissions,
 * then setCurrent hands out states, title visibility and spacing. A click only calls the onSelect
 * callback; the picture changes when the owner answers with setCurrent. Items and lines are looked
 * up by the step's integer value, so the order of allSteps has to match the enum's values, counted
 * from 0.
 */
#include "ui/onboarding/OnboardingStepper.h"

#include "ui/platform/Symbols.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace gantrix {

namespace {

constexpr double kCircle = 19;
constexpr double kSidePadding = 8; // either side of a step that shows its title
constexpr double kCircleOnlySidePadding = 5;
constexpr double kTitleGap = 6; // between the circle and the title
constexpr double kVerticalRoom = 8; // above and below the circle, together
constexpr double kPressedOpacity = 0.7; // the label dims as every tactile button does
constexpr double kStrokeInset = 0.25; // keeps the half-point strokes inside the item
constexpr double kStrokeWidth = 0.5;
constexpr double kCurrentRadius = 7;
constexpr double kDoneFillAlpha = 0.14;
constexpr double kCheckmarkSize = 9.5;
constexpr int kConnectorHeight = 2;
constexpr int kConnectorWidth = 18;
constexpr int kCompactConnectorWidth = 12;
constexpr double kConnectorThickness = 1.5;
constexpr double kConnectorRadius = 1;
constexpr int kStepSpacing = 6;
constexpr int kCompactStepSpacing = 4;

constexpr TextStyle kTitleText{11, QFont::Medium, -0.08};
constexpr TextStyle kCurrentTitleText{11, QFont::DemiBold, -0.08};
constexpr TextStyle kNumberText{10.5, QFont::DemiBold, 0, true};

// Local to this source, so the stepper's lists hold connectors as plain QWidget pointers and cast
// them back. It gets its width and colour together from setDone.
class Connector : public QWidget
{
public:
    Connector() { setFixedHeight(kConnectorHeight); }
    void setDone(bool done, bool compact)
    {
        m_done = done;
        setFixedWidth(compact ? kCompactConnectorWidth : kConnectorWidth);
        update();
    }
    bool done() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DynamicColor c = m_done ? toneColors(SoftTone::success).vivid : GantrixTheme::borderSubtle();
        p.setPen(Qt::NoPen);
        p.setBrush(c.resolve(this));
        // The 1.5 thick line is centred in the 2 high widget, (2 - 1.5) / 2 = 0.25 from its top.
        p.drawRoundedRect(QRectF(0, (height() - kConnectorThickness) / 2, width(), kConnectorThickness),
            kConnectorRadius, kConnectorRadius);
    }

private:
    bool m_done = false;
};

QFont titleFont(bool current)
{
    return gantrixFont(current ? kCurrentTitleText : kTitleText);
}

} // namespace

OnboardingStepItem::OnboardingStepItem(OnboardingStep step, QWidget *parent)
    : QAbstractButton(parent)
    , m_step(step)
{
    // The title stays reachable by hover and by screen readers when the compact layout paints only
    // the circle.
    setToolTip(onboarding::stepTitle(step));
    setAccessibleName(onboarding::stepTitle(step));
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Both values change the size hint, since the title takes room and is heavier on the current step.
// The layout must therefore measure again, not just repaint.
void OnboardingStepItem::setState(onboarding::StepState state, bool showTitle)
{
    m_state = state;
    m_showTitle = showTitle;
    updateGeometry();
    update();
}

// With a title the item is 8 + 19 + 6 + text + 8 wide, so a 60 wide title gives 101; the circle
// alone gives 5 + 19 + 5 = 29. Rounding up keeps a fractional text width from being cut. The
// height is 19 + 8 = 27 either way. paintEvent lays out with the same constants, so change both
// together.
QSize OnboardingStepItem::sizeHint() const
{
    const double side = m_showTitle ? kSidePadding : kCircleOnlySidePadding;
    double w = side * 2 + kCircle;
    if (m_showTitle)
        w += kTitleGap
            + QFontMetricsF(titleFont(m_state == onboarding::StepState::current))
                  .horizontalAdvance(onboarding::stepTitle(m_step));
    return {int(std::ceil(w)), int(kCircle + kVerticalRoom)};
}

void OnboardingStepItem::paintEvent(QPaintEvent *)
{
    using onboarding::StepState;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the first drawing call, so the pill, circle and text all dim together.
    if (isDown())
        p.setOpacity(kPressedOpacity);
    const QRectF r = QRectF(rect()).adjusted(kStrokeInset, kStrokeInset, -kStrokeInset, -kStrokeInset);
    if (m_state == StepState::current) {
        p.setPen(QPen(GantrixTheme::cardStroke().resolve(this), kStrokeWidth));
        p.setBrush(GantrixTheme::surface().resolve(this));
        p.drawRoundedRect(r, kCurrentRadius, kCurrentRadius);
    }
    const double side = m_showTitle ? kSidePadding : kCircleOnlySidePadding;
    const QRectF circle(side, (height() - kCircle) / 2, kCircle, kCircle);
    QColor fill;
    switch (m_state) {
    case StepState::done: {
        fill = toneColors(SoftTone::success).vivid.resolve(this);
        // Replaces the colour's own alpha, leaving a faint tint behind the tick.
        fill.setAlphaF(kDoneFillAlpha);
        break;
    }
    case StepState::current:
        fill = GantrixTheme::primary().resolve(this);
        break;
    case StepState::ahead:
        fill = GantrixTheme::trayBg().resolve(this);
        break;
    }
    p.setBrush(fill);
    p.setPen(m_state == StepState::ahead ? QPen(GantrixTheme::border().resolve(this), kStrokeWidth) : Qt::NoPen);
    p.drawEllipse(circle.adjusted(kStrokeInset, kStrokeInset, -kStrokeInset, -kStrokeInset));
    if (m_state == StepState::done) {
        Symbols::paint(
            &p, circle, QStringLiteral("checkmark"), toneColors(SoftTone::success).ink.resolve(this), kCheckmarkSize);
    } else {
        p.setFont(gantrixFont(kNumberText));
        p.setPen((m_state == StepState::current ? GantrixTheme::surface() : GantrixTheme::muted()).resolve(this));
        // The enum counts from 0 and the label from 1, so value 2 reads "3".
        p.drawText(circle, Qt::AlignCenter, QString::number(int(m_step) + 1));
    }
    if (m_showTitle) {
        const bool current = m_state == StepState::current;
        p.setFont(titleFont(current));
        p.setPen((current ? GantrixTheme::ink() : GantrixTheme::muted()).resolve(this));
        // In a 101 wide item the circle ends at 27 and the title starts at 33, which leaves 101 -
        // 33 - 8 = 60, the width sizeHint measured for it.
        p.drawText(QRectF(circle.right() + kTitleGap, 0, width() - circle.right() - kTitleGap - side, height()),
            Qt::AlignVCenter | Qt::AlignLeft, onboarding::stepTitle(m_step));
    }
}

OnboardingStepper::OnboardingStepper(std::function<void(OnboardingStep)> onSelect, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (OnboardingStep step : onboarding::allSteps()) {
        auto *item = new OnboardingStepItem(step);
        // Captured by value, because the loop variable and the constructor's parameter are gone by
        // the time of a click.
        connect(item, &QAbstractButton::clicked, this, [onSelect, step] { onSelect(step); });
        row->addWidget(item, 0, Qt::AlignVCenter);
        m_items.append(item);
        if (step != OnboardingStep::permissions) {
            auto *line = new Connector;
            row->addWidget(line, 0, Qt::AlignVCenter);
            m_connectors.append(line);
        }
    }
    // Comes after the loop because it indexes both lists. It gives the connectors their first
    // fixed width.
    setCurrent(OnboardingStep::audit, false);
}

void OnboardingStepper::setCurrent(OnboardingStep step, bool compact)
{
    m_current = step;
    m_compact = compact;
    layout()->setSpacing(compact ? kCompactStepSpacing : kStepSpacing);
    for (OnboardingStep s : onboarding::allSteps()) {
        const auto state = onboarding::stepState(s, step);
        // The current step keeps its title even when compact, so the user can still read where
        // they are.
        m_items[int(s)]->setState(state, state == onboarding::StepState::current || !compact);
    }
    // Connector i follows step i and takes the done colour from that step's state, not from the
    // step it leads to.
    for (int i = 0; i < m_connectors.size(); ++i)
        static_cast<Connector *>(m_connectors[i])
            ->setDone(onboarding::stepState(OnboardingStep(i), step) == onboarding::StepState::done, compact);
}

bool OnboardingStepper::connectorDone(OnboardingStep step) const
{
    const int i = int(step);
    // The last step has no connector: its index equals the list's size, so the check fails first
    // and the answer is false.
    return i < m_connectors.size() && static_cast<Connector *>(m_connectors[i])->done();
}

} // namespace gantrix
