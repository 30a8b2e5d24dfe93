#include "ui/foundation/TrayCard.h"

#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QPainter>
#include <QVBoxLayout>

namespace gantrix {

namespace {
class InnerCard : public QWidget
{
public:
    InnerCard(double radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF r = rect();
        const QPainterPath shape = Paint::rounded(r, m_radius);
        p.setClipPath(shape);
        Paint::fill(&p, shape, GantrixTheme::surface().resolve(this));
        p.setClipping(false);
        Paint::strokeInside(&p, r, m_radius, GantrixTheme::cardStroke().resolve(this), 0.5);
    }

private:
    double m_radius;
};
} // namespace

TrayCard::TrayCard(double innerRadius, double contentPadding, QWidget *parent)
    : QWidget(parent)
    , m_innerRadius(innerRadius)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(4, 4, 4, 4);
    m_outer->setSpacing(0);
    m_inner = new InnerCard(innerRadius, this);
    m_contentLayout = new QVBoxLayout(m_inner);
    const int pad = int(contentPadding);
    m_contentLayout->setContentsMargins(pad, pad, pad, pad);
    m_contentLayout->setSpacing(0);
    m_outer->addWidget(m_inner);
}

void TrayCard::setContent(QWidget *content)
{
    m_contentLayout->addWidget(content);
}

void TrayCard::setHeader(QWidget *header)
{
    if (m_header) {
        m_outer->removeWidget(m_header);
        m_header->deleteLater();
    }
    m_header = header;
    if (header)
        m_outer->insertWidget(0, header);
}

void TrayCard::setFooter(QWidget *footer)
{
    if (m_footer) {
        m_outer->removeWidget(m_footer);
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer)
        m_outer->addWidget(footer);
}

void TrayCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    const double radius = m_innerRadius + 4;
    Paint::fill(&p, Paint::rounded(r, radius), GantrixTheme::trayBg().resolve(this));
    // The inner card's shadow sits on the tray, just below the card.
    const QRect inner = m_inner->geometry();
    Paint::shadow(&p, inner, m_innerRadius, GantrixTheme::cardShadow().resolve(this), 2, QPointF(0, 1));
    Paint::strokeInside(&p, r, radius, GantrixTheme::borderSubtle().resolve(this), 0.5);
}

} // namespace gantrix
