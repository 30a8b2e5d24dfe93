#pragma once

#include <QList>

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
    std::optional<double> maxWidth;
    std::optional<double> hideBelow;
    int priority = 0;
};

// Hands out `available` points among the items of one row, `spacing` apart: fixed items first at
// their ideal widths, then flexible ones by layout priority, highest first (ties in row order),
// each taking what it needs up to its cap from what is left. A hide-if-narrow item offered less
// than its threshold takes 0 and no spacing. The result has one width per item.
QList<double> allocateMetaLine(const QList<MetaLineItem> &items, double available, double spacing);

} // namespace gantrix
