#include "ui/commandcenter/overview/OverviewLoadingView.h"

#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace gantrix {

class OverviewLoadingView::Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent)
        , m_clock(new QTimer(this))
    {
        setFixedSize(20, 20);
        m_clock->setInterval(33);
        connect(m_clock, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 12) % 360;
            update();
        });
    }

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
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(GantrixTheme::borderSubtle().resolve(this), 2.2));
        p.drawEllipse(r);
        p.setPen(QPen(GantrixTheme::muted().resolve(this), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, (90 - m_angle) * 16, -100 * 16);
    }

private:
    QTimer *m_clock;
    int m_angle = 0;
};

OverviewLoadingView::OverviewLoadingView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewLoading"));
    setMinimumHeight(260);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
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
