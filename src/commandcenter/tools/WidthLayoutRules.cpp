/*
 * Works out widths for one-line rows by plain arithmetic, without touching widgets or keeping
 * state. The small functions give the width of a single capped or hideable label; allocateOnce
 * applies the first two kinds to a whole row, and allocateMetaLine repeats it until no further
 * item drops out.
 */
#include "commandcenter/tools/WidthLayoutRules.h"

#include <algorithm>
#include <numeric>

namespace gantrix {

double cappedWidthOffer(double maxWidth, std::optional<double> proposedWidth)
{
    if (!proposedWidth || *proposedWidth > maxWidth)
        return maxWidth;
    return *proposedWidth;
}

double cappedWidth(double maxWidth, double idealWidth, std::optional<double> proposedWidth)
{
    return std::min(idealWidth, cappedWidthOffer(maxWidth, proposedWidth));
}

double hideIfNarrowThreshold(double minWidth, double idealWidth)
{
    // A label shorter than minWidth needs no more than its own width: with minWidth 80 and ideal
    // 50, it still shows at 60.
    return std::min(idealWidth, minWidth);
}

double hideIfNarrowWidth(double minWidth, double idealWidth, std::optional<double> proposedWidth)
{
    if (!proposedWidth)
        return idealWidth;
    if (hideIfNarrowThreshold(minWidth, idealWidth) > *proposedWidth)
        return 0;
    return std::min(idealWidth, *proposedWidth);
}

bool hideIfNarrowShows(double minWidth, double idealWidth, double boundsWidth)
{
    return !(hideIfNarrowThreshold(minWidth, idealWidth) > boundsWidth + 0.5);
}

namespace {

// One pass over the items not yet hidden; fills `hidden` with the ones this pass hides.
QList<double> allocateOnce(const QList<MetaLineItem> &items, const QList<bool> &excluded, double available,
    double spacing, QList<bool> &hidden)
{
    const qsizetype n = items.size();
    QList<double> widths(n, 0.0);
    qsizetype shown = 0;
    for (qsizetype i = 0; i < n; ++i)
        shown += excluded[i] ? 0 : 1;
    // Gaps exist only between items still in play, so three items have two. Fixed widths are taken
    // without a check, which can make this negative.
    double left = available - spacing * double(std::max<qsizetype>(0, shown - 1));
    QList<qsizetype> order;
    for (qsizetype i = 0; i < n; ++i) {
        if (excluded[i])
            continue;
        if (items[i].fixed) {
            widths[i] = items[i].idealWidth;
            left -= widths[i];
        } else {
            order.append(i);
        }
    }
    // Sorts indexes rather than items, so widths and hidden keep the order of the row.
    std::stable_sort(
        order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return items[a].priority > items[b].priority; });
    for (const qsizetype i : order) {
        const MetaLineItem &item = items[i];
        // Once the fixed items have used up the room, flexible ones are offered 0 instead of a
        // negative width.
        const double offer = std::max(0.0, left);
        double w = 0;
        if (item.hideBelow) {
            w = hideIfNarrowWidth(*item.hideBelow, item.idealWidth, offer);
            // An ideal width of 0 also counts as hidden, so an empty label costs no gap.
            if (w <= 0)
                hidden[i] = true;
        } else if (item.maxWidth) {
            w = cappedWidth(*item.maxWidth, item.idealWidth, offer);
        } else {
            w = std::min(item.idealWidth, offer);
        }
        widths[i] = w;
        left -= w;
    }
    return widths;
}

} // namespace

QList<double> allocateMetaLine(const QList<MetaLineItem> &items, double available, double spacing)
{
    // A hidden item takes no spacing either, so the others are served again without it.
    QList<bool> excluded(items.size(), false);
    // Each repeat excludes at least one more item, so the loop ends. Take 100 points, spacing 6, a
    // fixed 60, a flexible 30 and a later label that hides below 40. The first pass leaves 28 for
    // the flexible item and 0 for the label, which drops out; the second has one gap less and
    // gives the flexible item its full 30.
    for (;;) {
        QList<bool> hidden(items.size(), false);
        QList<double> widths = allocateOnce(items, excluded, available, spacing, hidden);
        bool more = false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (hidden[i] && !excluded[i]) {
                excluded[i] = true;
                more = true;
            }
        }
        if (!more)
            return widths;
    }
}

} // namespace gantrix
