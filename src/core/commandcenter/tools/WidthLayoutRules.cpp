#include "core/commandcenter/tools/WidthLayoutRules.h"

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

// What an item wants when offered `offer` points, before it draws.
double offered(const MetaLineItem &item, double offer)
{
    if (item.hideBelow)
        return hideIfNarrowWidth(*item.hideBelow, item.idealWidth, offer);
    if (item.maxWidth)
        return cappedWidth(*item.maxWidth, item.idealWidth, offer);
    return std::min(item.idealWidth, offer);
}

// The most a flexible item takes: a stack serves the least flexible of one priority first.
double reach(const MetaLineItem &item)
{
    return item.maxWidth ? std::min(item.idealWidth, *item.maxWidth) : item.idealWidth;
}

// One pass over the items not yet excluded; fills `hidden` with the ones this pass hides.
QList<double> allocateOnce(const QList<MetaLineItem> &items, const QList<bool> &excluded, double available,
    double spacing, QList<bool> &hidden)
{
    const qsizetype n = items.size();
    QList<double> widths(n, 0.0);
    qsizetype shown = 0;
    for (qsizetype i = 0; i < n; ++i)
        shown += excluded[i] ? 0 : 1;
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
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (items[a].priority != items[b].priority)
            return items[a].priority > items[b].priority;
        return reach(items[a]) < reach(items[b]);
    });
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qsizetype i = order[k];
        const MetaLineItem &item = items[i];
        // An equal part of what is left among the items of this priority not yet served.
        qsizetype sharing = 1;
        while (k + sharing < order.size() && items[order[k + sharing]].priority == item.priority)
            ++sharing;
        double w = offered(item, std::max(0.0, left) / double(sharing));
        if (item.hideBelow && w <= 0)
            hidden[i] = true;
        // Shortened again at what it draws, a middle-truncated text may draw less still: settle
        // on a width at which it draws all it is given.
        for (int pass = 0; pass < 4 && w > 0 && w < item.idealWidth && item.drawnWidth; ++pass) {
            const double drawn = std::max(0.0, item.drawnWidth(w));
            if (drawn >= w)
                break;
            w = drawn;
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
        if (more)
            continue;
        // Fixed items that do not fit: the last one shown goes, while more than one is left.
        double used = 0;
        qsizetype shown = 0;
        qsizetype last = -1;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (excluded[i])
                continue;
            used += widths[i] + (shown > 0 ? spacing : 0);
            ++shown;
            last = i;
        }
        if (used > available + 0.5 && shown > 1) {
            excluded[last] = true;
            continue;
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (excluded[i])
                widths[i] = 0;
        }
        return widths;
    }
}

} // namespace gantrix
