#pragma once

#include "core/commandcenter/tools/RewindMcpRules.h"
#include "core/commandcenter/tools/WidthLayoutRules.h"
#include "ui/platform/DynamicColor.h"
#include "ui/foundation/GantrixType.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace gantrix {

class BeveledPrimaryButton;
class GroupDivider;
class SoftBadge;
class TrayCard;

// The pieces the two tool tabs share beyond every tab's (TabParts.h): a pill from a rule's
// badge, a list card and its empty body, the one-line meta row and the rounded recessed box.
namespace ToolWidgets {

// A tab's page title with its wrapping subtitle beneath.
QWidget *titleBlock(const QString &title, const QString &subtitle);
// A wrapping text in a style.
GantrixLabel *wrapping(const QString &text, GantrixType style, std::optional<DynamicColor> color = std::nullopt);
// A one-line label in a given font and colour, elided as asked, the text as tooltip when asked.
GantrixLabel *line(const QString &text, const QFont &font, const DynamicColor &color,
    Qt::TextElideMode elide = Qt::ElideNone, bool tooltip = false);
SoftBadge *badge(const ToolBadge &badge);
// A primary button's new title; the faced button draws its title from its own label, which
// takes the text when the button is configured again.
void setPrimaryText(BeveledPrimaryButton *button, const QString &text);
void applyBadge(SoftBadge *pill, const ToolBadge &badge);
// A card that lists records, begun: its header holds the title, the list's count badge and a
// stretch, after which the caller adds what trails; fillListCard() then adds the body.
struct ListCard
{
    TrayCard *card;
    QHBoxLayout *headerRow;
    SoftBadge *count;
};
ListCard listCard(const QString &title);
// The list, `empty` in its place while it has no rows, and the footer note under both.
void fillListCard(const ListCard &card, QWidget *empty, QWidget *list, const QString &footer);
// The body a card shows while its list is empty: `title` over the wrapping `detail`, and beside
// them the button that fills the list.
QWidget *emptyState(GantrixLabel *title, const QString &detail, QAbstractButton *action);
// Swaps a row's body for a fresh, empty one owned by `owner`: the old one is hidden and deleted
// later, since a click inside it may be what asked for the rebuild. The caller lays it out and
// adds it.
QWidget *freshBody(QWidget *&body, QWidget *owner);

// The ids of a list of records, in order.
template <typename List, typename IdOf> QStringList idsOf(const List &items, IdOf idOf)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const auto &item : items)
        ids.append(idOf(item));
    return ids;
}

} // namespace ToolWidgets

// A one-line row of items whose width is handed out by allocateMetaLine: fixed items at their
// ideal width, a capped label never wider than its cap, and a trailing label that vanishes when
// it is left less than it needs. Items are vertically centred, 6 apart.
class MetaLine : public QWidget
{
    Q_OBJECT
public:
    explicit MetaLine(QWidget *parent = nullptr);

    void addFixed(QWidget *w);
    void addCapped(QWidget *w, double maxWidth, int priority);
    void addFlexible(QWidget *w, int priority);
    void addHideIfNarrow(QWidget *w, double minWidth, int priority);
    // A flexible item the higher-priority ones leave at least `floor` (or its ideal width when
    // narrower), so a long neighbour cannot squeeze it away.
    void addFlexibleWithFloor(QWidget *w, int priority, double floor);
    // Changes an item's cap (none: it takes what it needs of what is left).
    void setMaxWidth(QWidget *w, std::optional<double> maxWidth);
    // Widths given at the last layout (0: hidden).
    QList<double> lastWidths() const { return m_lastWidths; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void place();
    struct Entry
    {
        QPointer<QWidget> widget;
        MetaLineItem item;
        double floor = 0;
    };
    QList<Entry> m_entries;
    double m_spacing;
    QList<double> m_lastWidths;
};

// The gap between a share row's items and where a shorter item sits on its line.
struct ShareRowStyle
{
    double spacing = 8;
    Qt::Alignment vertical = Qt::AlignVCenter;
};

namespace sharerows {
// Controls side by side, centred on their line.
inline constexpr ShareRowStyle kControls{};
} // namespace sharerows

// A row that hands its width out as a stack does: fixed items at their ideal width first, then
// the ranged items and the gaps, least flexible first, each offered an equal share of what is
// left and held within its range. When the items do not fit at their minimums the row breaks
// before the first one that does not (a gap at a line's start is dropped), so a control is
// never cut or laid over another, only moved down.
class ShareRow : public QWidget
{
    Q_OBJECT
public:
    explicit ShareRow(const ShareRowStyle &style, QWidget *parent = nullptr);

    void addFixed(QWidget *w);
    void addRanged(QWidget *w, double minWidth, double maxWidth);
    // Ranged, and never wider than its own ideal width either (a capped label).
    void addCapped(QWidget *w, double minWidth, double maxWidth);
    // A flexible empty space of at least `minWidth`.
    void addGap(double minWidth);
    void setLineSpacing(double spacing) { m_lineSpacing = spacing; }
    // How many lines the last layout used.
    int lineCount() const { return m_lineCount; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Item
    {
        QPointer<QWidget> widget; // none: a gap
        double minWidth = 0;
        double maxWidth = 0;
        bool fixed = false;
        bool capToHint = false;
    };
    struct Placed
    {
        qsizetype item;
        double x;
        double width;
        int line;
    };
    double minOf(const Item &item) const;
    double maxOf(const Item &item) const;
    QList<Placed> arrange(double width, QList<int> *lineHeights) const;
    void place();

    QList<Item> m_items;
    double m_spacing;
    double m_lineSpacing = 8;
    Qt::Alignment m_vertical;
    int m_lineCount = 1;
};

// The recessed box's corner radius.
struct RecessedBoxStyle
{
    double radius = 8;
};

// A rounded box in the recessed colour with a hairline inside its edge (the diff box, the tile
// row, the scrubber panes, the form fields).
class RecessedBox : public QWidget
{
    Q_OBJECT
public:
    RecessedBox(const RecessedBoxStyle &style, const DynamicColor &stroke, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    DynamicColor m_stroke;
};

} // namespace gantrix
