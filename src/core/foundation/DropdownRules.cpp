/*
 * Places a dropdown's card on screen, sizes it and moves its highlighted row. Callers need the
 * card size before placement, since both the flip decision and the clamping depend on it. All
 * results come from the arguments alone.
 */
#include "core/foundation/DropdownRules.h"

#include <algorithm>

namespace gantrix {

DropdownPlacement placeDropdown(
    const QRectF &anchor, const QRectF &visible, QSizeF card, DropdownHorizontalAlignment alignment)
{
    // The rule reads in y-up screen terms; flip in and out.
    const double visMinY = -visible.bottom(), visMaxY = -visible.top();
    const double ancMinY = -anchor.bottom(), ancMaxY = -anchor.top();
    const double w = card.width(), h = card.height();

    const double spaceBelow = ancMinY - visMinY;
    const double spaceAbove = visMaxY - ancMaxY;
    // The 17 points are the 5-point gap plus 12 spare. A 200-high card with 210 free below opens
    // upward only if more than 210 is free above.
    const bool upward = spaceBelow < h + 5 + 12 && spaceBelow < spaceAbove;

    double x = alignment == DropdownHorizontalAlignment::leading ? anchor.left() : anchor.right() - w;
    const double xLow = visible.left() + 8;
    const double xHigh = std::max(xLow, visible.right() - w - 8);
    x = std::min(xHigh, std::max(x, xLow));

    double bottom = upward ? ancMaxY + 5 : ancMinY - 5 - h;
    const double yLow = visMinY + 8;
    const double yHigh = std::max(yLow, visMaxY - h - 8);
    bottom = std::min(yHigh, std::max(bottom, yLow));

    // The card's top is its y-up bottom plus its height, negated to return to y-down coordinates.
    return {QPointF(x, -(bottom + h)), upward};
}

int dropdownInitialHighlight(const QList<DropdownOption> &options, const QString &selection)
{
    for (int i = 0; i < options.size(); ++i)
        if (options[i].value == selection)
            return i;
    return 0;
}

std::optional<int> dropdownArrowStep(std::optional<int> current, int rowCount, DropdownArrow arrow)
{
    if (rowCount <= 0)
        return current;
    if (arrow == DropdownArrow::down)
        return (current.value_or(-1) + 1) % rowCount;
    // Adding rowCount before the remainder keeps it from going negative at row 0.
    return (current.value_or(0) - 1 + rowCount) % rowCount;
}

QSizeF dropdownCardSize(int rowCount, double widestRow, double menuMinWidth)
{
    const int n = std::max(rowCount, 0);
    // Rows are 27 high with 2 between them, plus 10 overall: three rows give 81 + 4 + 10 = 95.
    const double height = n * 27.0 + std::max(n - 1, 0) * 2.0 + 10;
    return QSizeF(std::max(widestRow, menuMinWidth) + 10, height);
}

} // namespace gantrix
