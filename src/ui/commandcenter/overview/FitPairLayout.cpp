/*
 * Lays out two items side by side when their ideal widths and the gap fit, and stacks them
 * otherwise. Size queries and real placement both run through arrange, so the height reported for
 * a width matches the geometry applied at that width. The last height is cached until invalidate
 * is called.
 */
#include "ui/commandcenter/overview/FitPairLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace gantrix {

FitPairLayout::FitPairLayout(QWidget *first, QWidget *second, Spacing spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
    // The order matters: addItem puts the first widget in the first free slot, so it becomes the
    // leading or upper one.
    addWidget(first);
    addWidget(second);
}

FitPairLayout::~FitPairLayout()
{
    // A layout owns its items, but deleting a widget item does not delete the widget in it.
    delete m_first;
    delete m_second;
}

void FitPairLayout::addItem(QLayoutItem *item)
{
    if (!m_first)
        m_first = item;
    else if (!m_second)
        m_second = item;
    else
        delete item; // a pair holds two
}

int FitPairLayout::count() const
{
    return (m_first ? 1 : 0) + (m_second ? 1 : 0);
}

QLayoutItem *FitPairLayout::itemAt(int index) const
{
    // Indexes stay without gaps, as Qt expects when it walks a layout: with the first item taken,
    // the second answers to index 0.
    if (index == 0)
        return m_first ? m_first : m_second;
    if (index == 1 && m_first)
        return m_second;
    return nullptr;
}

QLayoutItem *FitPairLayout::takeAt(int index)
{
    QLayoutItem *item = itemAt(index);
    if (item == m_first)
        m_first = nullptr;
    else if (item == m_second)
        m_second = nullptr;
    invalidate();
    return item;
}

void FitPairLayout::invalidate()
{
    m_cachedWidth = -1;
    QLayout::invalidate();
}

int FitPairLayout::firstIdeal() const
{
    // An empty item, such as a hidden widget, asks for no width. Otherwise m_firstIdeal, when set,
    // takes the place of the size hint.
    if (!m_first || m_first->isEmpty())
        return 0;
    return m_firstIdeal ? m_firstIdeal() : m_first->sizeHint().width();
}

int FitPairLayout::secondIdeal() const
{
    return (m_second && !m_second->isEmpty()) ? m_second->sizeHint().width() : 0;
}

bool FitPairLayout::fitsInRow(int width) const
{
    const QMargins m = contentsMargins();
    const double row = firstIdeal() + m_spacing.rowGap + secondIdeal();
    return row <= width - m.left() - m.right();
}

int FitPairLayout::heightAt(QLayoutItem *item, int width)
{
    if (!item || item->isEmpty())
        return 0;
    if (item->hasHeightForWidth())
        return item->heightForWidth(width);
    return item->sizeHint().height();
}

QSize FitPairLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Rounding up makes the hint wide enough for the row: 100 + 7.5 + 50 = 157.5 becomes 158,
    // where 157 would stack the pair.
    const int w = int(std::ceil(firstIdeal() + m_spacing.rowGap + secondIdeal())) + m.left() + m.right();
    return QSize(w, heightForWidth(w));
}

QSize FitPairLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    int w = 0;
    if (m_first && !m_first->isEmpty())
        w = std::max(w, m_first->minimumSize().width());
    if (m_second && !m_second->isEmpty())
        w = std::max(w, m_second->minimumSize().width());
    // The wider item alone sets the minimum, since the pair can stack. The height stays 0 because
    // it depends on the width.
    return QSize(w + m.left() + m.right(), 0);
}

int FitPairLayout::heightForWidth(int width) const
{
    if (width == m_cachedWidth)
        return m_cachedHeight;
    const QMargins m = contentsMargins();
    const QRect inner(0, 0, std::max(0, width - m.left() - m.right()), 0);
    // The cast is sound because arrange with apply false moves no item and leaves m_row as it is.
    m_cachedHeight = const_cast<FitPairLayout *>(this)->arrange(inner, false) + m.top() + m.bottom();
    m_cachedWidth = width;
    return m_cachedHeight;
}

void FitPairLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int FitPairLayout::arrange(const QRect &inner, bool apply)
{
    const int w = inner.width();
    // This test must agree with fitsInRow, or callers would be told of a different arrangement
    // than the one applied.
    const bool row = firstIdeal() + m_spacing.rowGap + secondIdeal() <= w;
    const int second = std::min(secondIdeal(), w);
    if (apply)
        m_row = row;
    if (row) {
        // With 300 available, a gap of 8 and a second item of 80, a filling first item gets 300 -
        // 8 - 80 = 212.
        const int firstWidth = m_spacing.firstFills ? std::max(0, w - int(std::ceil(m_spacing.rowGap)) - second)
                                                    : std::min(firstIdeal(), w);
        const int h1 = heightAt(m_first, firstWidth);
        const int h2 = heightAt(m_second, second);
        const int h = std::max(h1, h2);
        if (apply) {
            if (m_first)
                m_first->setGeometry(QRect(inner.left(), inner.top() + (h - h1) / 2, firstWidth, h1));
            // QRect::right is left + width - 1, hence the + 1: from left 0 and width 300 the
            // second item starts at 299 + 1 - 80 = 220. The shorter item is centred in the row's
            // height.
            if (m_second)
                m_second->setGeometry(QRect(inner.right() + 1 - second, inner.top() + (h - h2) / 2, second, h2));
        }
        return h;
    }
    const int firstWidth = m_spacing.firstFills ? w : std::min(firstIdeal(), w);
    const int h1 = heightAt(m_first, firstWidth);
    const int h2 = heightAt(m_second, second);
    const bool both = h1 > 0 && h2 > 0;
    // The gap counts just when both items have height, so a hidden one leaves no blank strip.
    const int gap = both ? int(std::round(m_spacing.columnSpacing)) : 0;
    if (apply) {
        if (m_first)
            m_first->setGeometry(QRect(inner.left(), inner.top(), firstWidth, h1));
        if (m_second)
            m_second->setGeometry(QRect(inner.left(), inner.top() + h1 + gap, second, h2));
    }
    return h1 + gap + h2;
}

} // namespace gantrix
