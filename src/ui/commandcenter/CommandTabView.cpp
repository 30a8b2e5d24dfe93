/*
 * Keeps a tab's content width as a property on the widget and reports a change to the subclass
 * first, then to the signal's listeners.
 */
#include "ui/commandcenter/CommandTabView.h"

#include "ui/foundation/GantrixType.h"

namespace gantrix {

CommandTabView::CommandTabView(QWidget *parent)
    : QWidget(parent)
{ }

qreal CommandTabView::contentWidth() const
{
    return gantrixContentWidth(this);
}

void CommandTabView::setContentWidth(qreal width)
{
    // A first width is stored and announced even if it equals the 760 fallback, because the
    // property is not valid yet; later repeats stop here.
    if (property("gantrixContentWidth").isValid() && qFuzzyCompare(width, contentWidth()))
        return;
    setGantrixContentWidth(this, width);
    contentWidthDidChange(width);
    emit contentWidthChanged(width);
}

QWidget *CommandTabView::scrollTarget(const QString &) const
{
    return nullptr;
}

void CommandTabView::contentWidthDidChange(qreal) { }

} // namespace gantrix
