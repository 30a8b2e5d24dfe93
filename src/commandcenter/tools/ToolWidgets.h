#pragma once

#include "commandcenter/tools/RewindMcpRules.h"
#include "commandcenter/tools/WidthLayoutRules.h"
#include "platform/DynamicColor.h"
#include "ui/foundation/GantrixType.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace gantrix {

class BeveledPrimaryButton;
class GroupDivider;
class SoftBadge;

// The pieces the two tool tabs share: card headers and footers, a pill from a rule's badge,
// the one-line meta row, the rounded recessed box and the keyed row list.
namespace ToolWidgets {

// A card header row: centre-aligned, spacing 8, inset 10 / 6 / 10 / 8, the title first.
QWidget *cardHeader(const QString &title, QHBoxLayout **rowOut = nullptr);
// The footer note: 11.5 pt in muted, wrapping, inset 10 / 8 / 10 / 4.
QWidget *cardFooter(const QString &text);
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

} // namespace ToolWidgets

// A one-line row of items whose width is handed out by allocateMetaLine: fixed items at their
// ideal width, a capped label never wider than its cap, and a trailing label that vanishes when
// it is left less than it needs. Items are vertically centred.
class MetaLine : public QWidget
{
    Q_OBJECT
public:
    explicit MetaLine(double spacing = 6, QWidget *parent = nullptr);

    void addFixed(QWidget *w);
    void addCapped(QWidget *w, double maxWidth, int priority);
    void addFlexible(QWidget *w, int priority);
    void addHideIfNarrow(QWidget *w, double minWidth, int priority);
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
    };
    QList<Entry> m_entries;
    double m_spacing;
    QList<double> m_lastWidths;
};

// A column of rows kept by identity, like the Agents tab's KeyedRowList plus recycling: a new list of ids creates only
// the rows it has not seen, drops the ones that went away (deleteLater) and moves the rest into order, so hover, focus
// and the widgets themselves survive every refresh. A divider stands before every row but the first.
class RecyclingRowList : public QWidget
{
    Q_OBJECT
public:
    explicit RecyclingRowList(double dividerInset, QWidget *parent = nullptr);

    // `make(i)` builds the row of ids[i]; `update(row, i)` refreshes an existing one. With
    // recycling on, a row whose id went away is handed to `update` for a new id instead of being
    // destroyed (for lists whose rows update wholly in place, like a filtered page).
    void setRecycling(bool on) { m_recycle = on; }
    void setRows(const QStringList &ids, const std::function<QWidget *(qsizetype)> &make,
        const std::function<void(QWidget *, qsizetype)> &update);
    QWidget *row(const QString &id) const { return m_rows.value(id); }
    const QStringList &ids() const { return m_ids; }
    qsizetype rowsCreated() const { return m_created; }

private:
    QVBoxLayout *m_layout;
    double m_inset;
    QStringList m_ids;
    QHash<QString, QWidget *> m_rows;
    QList<GroupDivider *> m_dividers;
    qsizetype m_created = 0;
    bool m_recycle = false;
};

// A rounded box in the recessed colour with a hairline inside its edge (the diff box, the tile
// row, the scrubber panes, the form fields).
class RecessedBox : public QWidget
{
    Q_OBJECT
public:
    RecessedBox(double radius, const DynamicColor &stroke, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    DynamicColor m_stroke;
};

} // namespace gantrix
