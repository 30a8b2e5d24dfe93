#include "ui/foundation/TrayCard.h"

#include "ui/platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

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
        const bool dark = Appearance::isDark(this);
        // Drawn once at a short height: a new height (a list that grows) copies it again.
        m_background.drawStretched(&p, size(), dark, {}, m_radius + 1, [&](QPainter *bg, QSizeF size) {
            const QRectF r(QPointF(), size);
            const QPainterPath shape = Paint::rounded(r, m_radius);
            bg->setClipPath(shape);
            Paint::fill(bg, shape, GantrixTheme::surface().resolve(dark));
            bg->setClipping(false);
            Paint::strokeInside(bg, r, m_radius, GantrixTheme::cardStroke().resolve(dark), 0.5);
        });
    }

private:
    double m_radius;
    // The antialiased shape and its hairline cost far more than copying them.
    Paint::LayerCache m_background;
};
} // namespace

TrayCard::TrayCard(const TrayCardStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_innerRadius(style.innerRadius)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(4, 4, 4, 4);
    m_outer->setSpacing(0);
    m_inner = new InnerCard(style.innerRadius, this);
    m_contentLayout = new QVBoxLayout(m_inner);
    const int pad = int(style.contentPadding);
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
    const bool dark = Appearance::isDark(this);
    const QRect inner = m_inner->geometry();
    // The inner card's place by its distance from each edge, so a taller card keeps the picture.
    const int below = height() - inner.y() - inner.height();
    const int place[] = {inner.x(), inner.y(), inner.width(), below};
    const QByteArray key(reinterpret_cast<const char *>(place), sizeof place);
    // The rounding, the inner card's and its shadow (1 pt down, 1 pt of spread) lie within this.
    const double ends = std::max(inner.y(), below) + m_innerRadius + 4;
    m_background.drawStretched(&p, size(), dark, key, ends, [&](QPainter *bg, QSizeF size) {
        const QRectF r(QPointF(), size);
        const QRectF inner(place[0], place[1], place[2], size.height() - place[1] - below);
        const double radius = m_innerRadius + 4;
        Paint::fill(bg, Paint::rounded(r, radius), GantrixTheme::trayBg().resolve(dark));
        // The inner card's shadow sits on the tray, just below the card.
        Paint::shadow(bg, inner, m_innerRadius, GantrixTheme::cardShadow().resolve(dark), 2, QPointF(0, 1));
        Paint::strokeInside(bg, r, radius, GantrixTheme::borderSubtle().resolve(dark), 0.5);
    });
}

int TrayCard::backgroundRenders() const
{
    return m_background.renders();
}

} // namespace gantrix
