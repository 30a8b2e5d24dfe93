/*
 * Draws a hairline in the upper half of a widget fixed at 1 pt high, from the inset to the right
 * edge, with its colour resolved at each paint.
 */
#include "ui/foundation/GroupDivider.h"

#include "ui/foundation/GantrixTheme.h"

#include <QPainter>

namespace gantrix {

GroupDivider::GroupDivider(const GroupDividerStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_inset(style.leadingInset)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void GroupDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Half a point: one device pixel at 2x.
    p.fillRect(QRectF(m_inset, 0, width() - m_inset, 0.5), GantrixTheme::borderSubtle().resolve(this));
}

} // namespace gantrix
