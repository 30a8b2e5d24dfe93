/*
 * Stores a tab's content width and passes real changes on.
 */
#include "commandcenter/CommandTabView.h"

namespace gantrix {

CommandTabView::CommandTabView(QWidget *parent)
    : QWidget(parent)
{ }

void CommandTabView::setContentWidth(qreal width)
{
    if (qFuzzyCompare(width, m_contentWidth))
        return;
    m_contentWidth = width;
    // The subclass hook runs before the signal, so listeners find a tab that has already reacted.
    contentWidthDidChange(width);
    emit contentWidthChanged(width);
}

QWidget *CommandTabView::scrollTarget(const QString &) const
{
    return nullptr;
}

void CommandTabView::contentWidthDidChange(qreal) { }

} // namespace gantrix
