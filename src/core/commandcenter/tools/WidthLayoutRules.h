#pragma once

#include <QList>

#include <functional>
#include <optional>

namespace gantrix {

// The width arithmetic of the one-line meta rows (checkpoint, MCP event, audit and vault rows).
// Widths are points; an absent proposal means "unspecified" (take the ideal size).

// What a capped label is offered: `maxWidth` when nothing or more is proposed, else the proposal.
double cappedWidthOffer(double maxWidth, std::optional<double> proposedWidth);
// The width a capped label takes: what it needs for the offer, never more than the offer.
double cappedWidth(double maxWidth, double idealWidth, std::optional<double> proposedWidth);

// The width under which a hide-if-narrow label vanishes: the smaller of its ideal width and
// `minWidth`.
double hideIfNarrowThreshold(double minWidth, double idealWidth);
// The width a hide-if-narrow label takes for a proposal: 0 (hidden) when the threshold is wider
// than a proposed width; otherwise its ideal width limited to the proposal.
double hideIfNarrowWidth(double minWidth, double idealWidth, std::optional<double> proposedWidth);
// Placement: whether the label is drawn at all in bounds `boundsWidth` wide. Half a point of
// tolerance keeps a label measured at a fraction more.
bool hideIfNarrowShows(double minWidth, double idealWidth, double boundsWidth);

// One item of a meta row.
struct MetaLineItem
{
    double idealWidth = 0;
    // Fixed items keep their ideal width whatever is left.
    bool fixed = true;
    // A flexible item's cap (CappedWidthLayout) and vanishing width (HideIfNarrowLayout).
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> hideBelow = std::nullopt;
    int priority = 0;
    // What a truncating label draws when given a width (its elided text is narrower than the
    // width); none: it fills what it is given. The row lays it out at what it draws, so the next
    // item follows at the spacing and the rest goes to lower priorities.
    std::function<double(double)> drawnWidth = {};
};

// Hands out `available` points among the items of one row, `spacing` apart, as a stack does:
// fixed items first at their ideal widths, then flexible ones by layout priority, highest first.
// Items of one priority share what is left: the one needing least is served first, each offered
// an equal part of the rest, so a short label keeps its whole text beside a long one. Each takes
// what it needs up to its cap, and a truncated label what it draws. A hide-if-narrow item offered
// less than its threshold takes 0 and no spacing. When even the fixed items do not fit, the
// trailing ones that would stick out take 0, so nothing is cut in half. The result has one width
// per item.
QList<double> allocateMetaLine(const QList<MetaLineItem> &items, double available, double spacing);

} // namespace gantrix
