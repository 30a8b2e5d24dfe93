/*
 * Holds two ready-made widgets and picks one by width each time a geometry or a height is asked
 * for. fitsWide makes the choice for both heightForWidth and setGeometry, so the height promised
 * for a width belongs to the arrangement then shown at it. The widgets are measured directly,
 * while the layout items serve Qt's item interface and ownership.
 */
#include "ui/onboarding/FitChoiceLayout.h"

#include <QWidget>

#include <algorithm>

namespace gantrix {

FitChoiceLayout::FitChoiceLayout(QWidget *wide, QWidget *narrow, QWidget *parent)
    : QLayout(parent)
    , m_wide(wide)
    , m_narrow(narrow)
{
    setContentsMargins(0, 0, 0, 0);
    // Order matters: addItem puts the first item in the wide slot and the second in the narrow
    // one.
    addWidget(wide);
    addWidget(narrow);
    m_narrow->hide();
}

FitChoiceLayout::~FitChoiceLayout()
{
    // The layout owns its items, not the widgets inside them.
    delete m_wideItem;
    delete m_narrowItem;
}

void FitChoiceLayout::addItem(QLayoutItem *item)
{
    if (!m_wideItem)
        m_wideItem = item;
    else if (!m_narrowItem)
        m_narrowItem = item;
    else
        delete item; // one content, two arrangements
}

int FitChoiceLayout::count() const
{
    return (m_wideItem ? 1 : 0) + (m_narrowItem ? 1 : 0);
}

QLayoutItem *FitChoiceLayout::itemAt(int index) const
{
    // Indexes stay gapless: once the wide item is taken, the narrow one moves from index 1 to 0.
    if (index == 0)
        return m_wideItem ? m_wideItem : m_narrowItem;
    if (index == 1 && m_wideItem)
        return m_narrowItem;
    return nullptr;
}

QLayoutItem *FitChoiceLayout::takeAt(int index)
{
    QLayoutItem *item = itemAt(index);
    if (item == m_wideItem)
        m_wideItem = nullptr;
    else if (item == m_narrowItem)
        m_narrowItem = nullptr;
    invalidate();
    return item;
}

// Measured on the widgets, not their items: the arrangement not shown is hidden, and a hidden
// widget's item reports no size.
bool FitChoiceLayout::fitsWide(int width) const
{
    // An exact fit counts as wide: with no margins and a wide hint of 400, 400 gives wide and 399
    // narrow.
    const QMargins m = contentsMargins();
    return m_wide->sizeHint().width() <= width - m.left() - m.right();
}

int FitChoiceLayout::heightOf(QWidget *w, int width)
{
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

QSize FitChoiceLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    // This width passes fitsWide exactly, so the hint describes the wide arrangement.
    const int w = m_wide->sizeHint().width() + m.left() + m.right();
    return QSize(w, heightForWidth(w));
}

QSize FitChoiceLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return QSize(m_narrow->minimumSizeHint().width() + m.left() + m.right(), 0);
}

int FitChoiceLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = std::max(0, width - m.left() - m.right());
    return heightOf(fitsWide(width) ? m_wide : m_narrow, inner) + m.top() + m.bottom();
}

void FitChoiceLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const bool wide = fitsWide(rect.width());
    QWidget *shown = wide ? m_wide : m_narrow;
    QWidget *hidden = wide ? m_narrow : m_wide;
    m_wideShown = wide;
    const QRect inner = rect.marginsRemoved(contentsMargins());
    shown->setGeometry(QRect(inner.topLeft(), QSize(inner.width(), heightOf(shown, inner.width()))));
    // isHidden reads the widget's own flag, so the test also works before the parent is shown.
    if (!hidden->isHidden())
        hidden->hide();
    if (shown->isHidden())
        shown->show();
}

} // namespace gantrix
