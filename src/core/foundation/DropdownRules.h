#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace gantrix {

// A row's leading icon: a brand mark of an agent or tool id, a symbol, or nothing (no
// space kept for it).
struct DropdownLeadingIcon
{
    enum class Kind { none, brandLogo, systemImage };
    Kind kind = Kind::none;
    QString text;

    static DropdownLeadingIcon brandLogo(const QString &id) { return {Kind::brandLogo, id}; }
    static DropdownLeadingIcon systemImage(const QString &name) { return {Kind::systemImage, name}; }
    static DropdownLeadingIcon none() { return {}; }
    bool operator==(const DropdownLeadingIcon &) const = default;
};

// One choice of a dropdown; its identity is `value`.
struct DropdownOption
{
    QString value;
    QString title;
    std::optional<QString> trailingDetail;
    DropdownLeadingIcon icon;
    bool operator==(const DropdownOption &) const = default;
};

enum class DropdownHorizontalAlignment { leading, trailing };

// Where the menu card goes, in screen coordinates with y growing downwards.
struct DropdownPlacement
{
    QPointF topLeft;
    bool opensUpward = false;
};

// Opens below the trigger unless fewer than card height + 17 points are free below and
// more are free above; lines the chosen edge up with the trigger's; keeps 8 points inside
// the visible area (the leading/bottom bound wins when the card does not fit).
DropdownPlacement placeDropdown(
    const QRectF &anchor, const QRectF &visible, QSizeF card, DropdownHorizontalAlignment alignment);

// The first row whose value is the selection, else 0.
int dropdownInitialHighlight(const QList<DropdownOption> &options, const QString &selection);

// Arrow keys: Down from none goes to the first row and wraps from the last; Up from none
// (or the first) goes to the last. With no rows nothing changes.
enum class DropdownArrow { up, down };
std::optional<int> dropdownArrowStep(std::optional<int> current, int rowCount, DropdownArrow arrow);

// The card's size for n rows at a minimum row width.
QSizeF dropdownCardSize(int rowCount, double widestRow, double menuMinWidth);

} // namespace gantrix
