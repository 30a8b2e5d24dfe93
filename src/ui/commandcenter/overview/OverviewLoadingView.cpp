/*
 * Centres a spinner and a label between two equal stretches and turns the spinner while the view
 * is shown. showEvent and hideEvent switch the spinner's timer, each tick advances the angle and
 * asks for a repaint, and paintEvent draws the arc from that angle.
 */
#include "ui/commandcenter/overview/OverviewLoadingView.h"

#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int minHeight = 260;
    int spinnerLabelSpacing = 8;
    int spinnerSide = 20;
    double ringInset = 2;
    double ringWidth = 2.2;
    int arcTopDegrees = 90; // the arc starts from twelve o'clock
    int arcSpanDegrees = 100;
    int turnIntervalMs = 33;
    int turnStepDegrees = 12;
} kMetrics{};

constexpr int kQtDegree = 16; // QPainter's arcs count sixteenths of a degree

} // namespace

class OverviewLoadingView::Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent)
        , m_clock(new QTimer(this))
    {
        setFixedSize(kMetrics.spinnerSide, kMetrics.spinnerSide);
        m_clock->setInterval(kMetrics.turnIntervalMs);
        connect(m_clock, &QTimer::timeout, this, [this] {
            // 12 degrees every 33 ms makes 30 steps, so about one second, for a full turn. The
            // modulo keeps the angle within 0 to 348.
            m_angle = (m_angle + kMetrics.turnStepDegrees) % 360;
            update();
        });
    }

    // The settled flag is read at the moment of starting: with animations settled the timer stays
    // off, isRunning is false and the arc rests at its last angle.
    void setRunning(bool on)
    {
        if (on && !GantrixMotion::animationsSettled())
            m_clock->start();
        else
            m_clock->stop();
    }
    bool isRunning() const { return m_clock->isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double inset = kMetrics.ringInset;
        // A pen is centred on its path, so 1.1 of the ring's 2.2 lies outside r; the inset of 2
        // keeps that within the widget.
        const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        p.setPen(QPen(GantrixTheme::borderSubtle().resolve(this), kMetrics.ringWidth));
        p.drawEllipse(r);
        p.setPen(QPen(GantrixTheme::muted().resolve(this), kMetrics.ringWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles counter-clockwise, so subtracting m_angle and the negative span both
        // run clockwise. At angle 12 the arc starts at (90 - 12) * 16 = 1248 and spans -1600.
        p.drawArc(r, (kMetrics.arcTopDegrees - m_angle) * kQtDegree, -kMetrics.arcSpanDegrees * kQtDegree);
    }

private:
    QTimer *m_clock;
    int m_angle = 0;
};

OverviewLoadingView::OverviewLoadingView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewLoading"));
    setMinimumHeight(kMetrics.minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.spinnerLabelSpacing);
    column->addStretch(1);
    m_spinner = new Spinner(this);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    auto *label = new GantrixLabel(QStringLiteral("Loading activity…"), GantrixType::detail);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setAccessibleName(label->text());
}

bool OverviewLoadingView::isSpinning() const
{
    return m_spinner->isRunning();
}

void OverviewLoadingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spinner->setRunning(true);
}

void OverviewLoadingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spinner->setRunning(false);
}

} // namespace gantrix
