/*
 * Draws a vertical scroll bar as a bare rounded thumb, with no trough or arrows, and nothing at
 * all when there is nothing to scroll.
 */
#include "ui/foundation/ThemedScrollBar.h"

#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QAbstractScrollArea>
#include <QPainter>

#include <algorithm>

namespace gantrix {

namespace {
constexpr int kWidth = 10;
} // namespace

ThemedScrollBar::ThemedScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setFixedWidth(kWidth);
}

void ThemedScrollBar::install(QAbstractScrollArea *area)
{
    // The area takes ownership of the new bar and deletes the one it had.
    area->setVerticalScrollBar(new ThemedScrollBar(area));
}

void ThemedScrollBar::paintEvent(QPaintEvent *)
{
    const int span = maximum() - minimum();
    if (span <= 0)
        return;
    const double height = this->height();
    // At height 200, range 0 to 300 and page step 100 the thumb is 50 long, and value 150 puts its
    // top at 75. The minimum of 24 keeps it easy to grab in long content.
    const double thumb = std::max(24.0, height * pageStep() / double(span + pageStep()));
    const double top = (height - thumb) * (value() - minimum()) / double(span);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(width() - 8, top + 2, 5, thumb - 4);
    Paint::fill(&p, Paint::rounded(r, 2.5), GantrixTheme::muted().opacity(isSliderDown() ? 0.7 : 0.45).resolve(this));
}

} // namespace gantrix
