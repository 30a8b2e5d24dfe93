/*
 * Provides the rounded background and the common header for cards that derive from it. A subclass
 * calls addHeader while it is being built and appends its content to the column it gets back.
 * Painting goes through a layer cache, and the subclass's child widgets then appear on top of the
 * background.
 */
#include "ui/commandcenter/overview/DashboardCard.h"

#include "ui/platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/GantrixType.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace gantrix {

namespace {

// The header every titled card opens with.
constexpr struct
{
    int cardPaddingX = 14;
    int cardPaddingY = 12;
    int headerHeight = 22;
    int headerSpacing = 6;
    double titleMinimumScale = 0.8;
    int linkMinimumGap = 2;
} kHeaderMetrics{};

} // namespace

DashboardCard::DashboardCard(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QVBoxLayout *DashboardCard::addHeader(const QString &title, QAbstractButton *link)
{
    // Installs the card's layout. A QWidget accepts one layout, so call this once per card and do
    // not set another layout on it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kHeaderMetrics.cardPaddingX, kHeaderMetrics.cardPaddingY, kHeaderMetrics.cardPaddingX,
        kHeaderMetrics.cardPaddingY);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderMetrics.headerHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(kHeaderMetrics.headerSpacing);
    auto *titleLabel = new GantrixLabel(title, GantrixType::cardTitle);
    titleLabel->setElideMode(Qt::ElideRight);
    titleLabel->setMinimumScale(kHeaderMetrics.titleMinimumScale);
    // Keeps the full title readable when the label has to elide it.
    titleLabel->setToolTip(titleLabel->text());
    headerRow->addWidget(titleLabel, 1);
    headerRow->addSpacing(kHeaderMetrics.linkMinimumGap);
    headerRow->addWidget(link);
    column->addWidget(header);
    return column;
}

void DashboardCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool dark = Appearance::isDark(this);
    // The drawing depends on nothing but the size, the appearance and constants. Any further input
    // would have to reach the cache as well, or an outdated picture could be copied.
    m_background.draw(&p, size(), dark, {}, [&](QPainter *bg) {
        const QRectF r = rect();
        Paint::fill(bg, Paint::rounded(r, cornerRadius), GantrixTheme::surface().resolve(dark));
        Paint::strokeInside(bg, r, cornerRadius, GantrixTheme::border().resolve(dark), borderWidth);
    });
}

} // namespace gantrix
