/*
 * Lays out a list of owned items in wrapping rows, leaving the row arithmetic to the wrapMeasure
 * and wrapPlace rules. itemSizes feeds both, so measuring and placing start from the same sizes
 * and spacings.
 */
#include "ui/onboarding/FlowWrapLayout.h"

#include "core/onboarding/OnboardingRules.h"

#include <QWidget>

#include <cmath>

namespace gantrix {

FlowWrapLayout::FlowWrapLayout(double horizontalSpacing, double verticalSpacing, QWidget *parent)
    : QLayout(parent)
    , m_hSpacing(horizontalSpacing)
    , m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowWrapLayout::~FlowWrapLayout()
{
    // takeAt returns nullptr once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowWrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowWrapLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowWrapLayout::itemAt(int index) const
{
    // QList::value yields nullptr for an index out of range, as Qt's layout iteration expects.
    return m_items.value(index);
}

QLayoutItem *FlowWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

QList<QSizeF> FlowWrapLayout::itemSizes() const
{
    // Hidden items stay in the list as zero sizes, so each index still matches m_items.
    QList<QSizeF> sizes;
    for (QLayoutItem *item : m_items)
        sizes.append(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowWrapLayout::heightForWidth(int width) const
{
    // Rounded up, so a measure of 40.2 reserves 41 and the last row is not cut.
    return int(std::ceil(onboarding::wrapMeasure(itemSizes(), double(width), m_hSpacing, m_vSpacing).height()));
}

QSize FlowWrapLayout::sizeHint() const
{
    // No width limit is passed here, unlike in heightForWidth.
    const QSizeF s = onboarding::wrapMeasure(itemSizes(), std::nullopt, m_hSpacing, m_vSpacing);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

QSize FlowWrapLayout::minimumSize() const
{
    // The widest single child sets the minimum width, and the height is what wrapping at that
    // width needs.
    int w = 0;
    for (QLayoutItem *item : m_items)
        w = std::max(w, item->isEmpty() ? 0 : item->sizeHint().width());
    return {w, heightForWidth(w)};
}

void FlowWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QSizeF> sizes = itemSizes();
    const QList<QPointF> origins = onboarding::wrapPlace(sizes, QRectF(rect), m_hSpacing, m_vSpacing);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QRect(origins[i].toPoint(), sizes[i].toSize()));
}

} // namespace gantrix
