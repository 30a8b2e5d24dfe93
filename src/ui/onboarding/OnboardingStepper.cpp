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

class Connector : public QWidget
{
public:
    Connector() { setFixedHeight(2); }
    void setDone(bool done, bool compact)
    {
        m_done = done;
        setFixedWidth(compact ? 12 : 18);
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
        p.drawRoundedRect(QRectF(0, (height() - 1.5) / 2, width(), 1.5), 1, 1);
    }

private:
    bool m_done = false;
};

QFont titleFont(bool current)
{
    return systemFont(11, current ? QFont::DemiBold : QFont::Medium, -0.08);
}

} // namespace

OnboardingStepItem::OnboardingStepItem(OnboardingStep step, QWidget *parent)
    : QAbstractButton(parent)
    , m_step(step)
{
    setToolTip(onboarding::stepTitle(step));
    setAccessibleName(onboarding::stepTitle(step));
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingStepItem::setState(onboarding::StepState state, bool showTitle)
{
    m_state = state;
    m_showTitle = showTitle;
    updateGeometry();
    update();
}

QSize OnboardingStepItem::sizeHint() const
{
    const double side = m_showTitle ? 8 : 5;
    double w = side * 2 + kCircle;
    if (m_showTitle)
        w += 6
            + QFontMetricsF(titleFont(m_state == onboarding::StepState::current))
                  .horizontalAdvance(onboarding::stepTitle(m_step));
    return {int(std::ceil(w)), int(kCircle + 8)};
}

void OnboardingStepItem::paintEvent(QPaintEvent *)
{
    using onboarding::StepState;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed, the label dims as every tactile button does.
    if (isDown())
        p.setOpacity(0.7);
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    if (m_state == StepState::current) {
        p.setPen(QPen(GantrixTheme::cardStroke().resolve(this), 0.5));
        p.setBrush(GantrixTheme::surface().resolve(this));
        p.drawRoundedRect(r, 7, 7);
    }
    const double side = m_showTitle ? 8 : 5;
    const QRectF circle(side, (height() - kCircle) / 2, kCircle, kCircle);
    QColor fill;
    switch (m_state) {
    case StepState::done: {
        fill = toneColors(SoftTone::success).vivid.resolve(this);
        fill.setAlphaF(0.14);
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
    p.setPen(m_state == StepState::ahead ? QPen(GantrixTheme::border().resolve(this), 0.5) : Qt::NoPen);
    p.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
    if (m_state == StepState::done) {
        Symbols::paint(&p, circle, QStringLiteral("checkmark"), toneColors(SoftTone::success).ink.resolve(this), 9.5);
    } else {
        p.setFont(systemFont(10.5, QFont::DemiBold, 0, true));
        p.setPen((m_state == StepState::current ? GantrixTheme::surface() : GantrixTheme::muted()).resolve(this));
        p.drawText(circle, Qt::AlignCenter, QString::number(int(m_step) + 1));
    }
    if (m_showTitle) {
        const bool current = m_state == StepState::current;
        p.setFont(titleFont(current));
        p.setPen((current ? GantrixTheme::ink() : GantrixTheme::muted()).resolve(this));
        p.drawText(QRectF(circle.right() + 6, 0, width() - circle.right() - 6 - side, height()),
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
        connect(item, &QAbstractButton::clicked, this, [onSelect, step] { onSelect(step); });
        row->addWidget(item, 0, Qt::AlignVCenter);
        m_items.append(item);
        if (step != OnboardingStep::permissions) {
            auto *line = new Connector;
            row->addWidget(line, 0, Qt::AlignVCenter);
            m_connectors.append(line);
        }
    }
    setCurrent(OnboardingStep::audit, false);
}

void OnboardingStepper::setCurrent(OnboardingStep step, bool compact)
{
    m_current = step;
    m_compact = compact;
    layout()->setSpacing(compact ? 4 : 6);
    for (OnboardingStep s : onboarding::allSteps()) {
        const auto state = onboarding::stepState(s, step);
        m_items[int(s)]->setState(state, state == onboarding::StepState::current || !compact);
    }
    for (int i = 0; i < m_connectors.size(); ++i)
        static_cast<Connector *>(m_connectors[i])
            ->setDone(onboarding::stepState(OnboardingStep(i), step) == onboarding::StepState::done, compact);
}

bool OnboardingStepper::connectorDone(OnboardingStep step) const
{
    const int i = int(step);
    return i < m_connectors.size() && static_cast<Connector *>(m_connectors[i])->done();
}

} // namespace gantrix
