/*
 * Lets QHBoxLayout place the items, then walks them from the anchored edge, trimming elided labels
 * to their drawn text and sliding later items into the room freed. The walk ends at the first
 * stretch, which absorbs that room.
 */
#include "ui/foundation/TextRowLayout.h"

#include "ui/foundation/GantrixLabel.h"

#include <QWidget>

namespace gantrix {

namespace {

// Fixed spacing is a spacer item too, but does not expand, so it is moved along like a widget.
bool isStretch(QLayoutItem *item)
{
    return item->spacerItem() && (item->expandingDirections() & Qt::Horizontal);
}

// How much narrower than its box the item's drawn text is (0 for anything but an elided label).
int slack(QLayoutItem *item)
{
    auto *label = qobject_cast<GantrixLabel *>(item->widget());
    if (!label || label->isHidden())
        return 0;
    const int width = item->geometry().width();
    return std::max(0, width - label->drawnWidth(width));
}

} // namespace

void TextRowLayout::setGeometry(const QRect &rect)
{
    QHBoxLayout::setGeometry(rect);
    // The rows this serves are never mirrored.
    if (m_anchoredRight)
        closeGapsRightward();
    else
        closeGapsLeftward();
}

void TextRowLayout::closeGapsLeftward()
{
    int freed = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem *item = itemAt(i);
        QRect g = item->geometry();
        if (isStretch(item)) {
            // Only the near edge moves, so items past the stretch stay put. If a 100 wide label
            // draws 80, the next mark moves 20 left and the stretch starts 20 earlier.
            if (freed > 0)
                item->setGeometry(g.adjusted(-freed, 0, 0, 0));
            return;
        }
        g.translate(-freed, 0);
        const int gap = slack(item);
        g.setWidth(g.width() - gap);
        if (freed > 0 || gap > 0)
            item->widget() ? item->widget()->setGeometry(g) : item->setGeometry(g);
        freed += gap;
    }
}

void TextRowLayout::closeGapsRightward()
{
    int freed = 0;
    for (int i = count() - 1; i >= 0; --i) {
        QLayoutItem *item = itemAt(i);
        QRect g = item->geometry();
        if (isStretch(item)) {
            if (freed > 0)
                item->setGeometry(g.adjusted(0, 0, freed, 0));
            return;
        }
        g.translate(freed, 0);
        const int gap = slack(item);
        // In this direction the label gives up room at its left edge, keeping its right edge
        // against the item after it.
        g.setLeft(g.left() + gap);
        if (freed > 0 || gap > 0)
            item->widget() ? item->widget()->setGeometry(g) : item->setGeometry(g);
        freed += gap;
    }
}

} // namespace gantrix
