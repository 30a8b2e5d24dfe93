#pragma once

#include "ui/foundation/GroupDivider.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QAbstractScrollArea;
class QVBoxLayout;

namespace gantrix {

// A column of rows kept by identity: a new list of ids creates only the rows it has not seen,
// drops the ones that went away (deleteLater) and moves the rest into order, so hover, focus and
// the widgets themselves survive every refresh. A divider in the given style stands before every
// row but the first.
class KeyedRowList : public QWidget
{
    Q_OBJECT
public:
    explicit KeyedRowList(const GroupDividerStyle &dividerStyle, QWidget *parent = nullptr);

    // With recycling on, a row whose id went away is handed to `update` for a new id instead of
    // being destroyed (for lists whose rows update wholly in place, like a filtered page); one
    // not needed now is kept hidden for a later refresh.
    void setRecycling(bool on) { m_recycle = on; }
    // Off (the default), an id listed again is shown once, at its first place. On, each
    // occurrence is a row of its own (an engine may report one id twice).
    void setDuplicatesKept(bool on) { m_keepDuplicates = on; }

    // `make(i)` builds the row of ids[i]; `update(row, i)` refreshes an existing one.
    void setRows(const QStringList &ids, const std::function<QWidget *(qsizetype)> &make,
        const std::function<void(QWidget *, qsizetype)> &update);
    // The same for rows of one type: `create()` makes an empty row, `apply(row, i)` shows ids[i]
    // in it, for a new row and an existing one alike.
    template <typename Row, typename Create, typename Apply>
    void setRowsOf(const QStringList &ids, Create create, Apply apply)
    {
        setRows(
            ids,
            [&](qsizetype i) -> QWidget * {
                Row *row = create();
                apply(row, i);
                return row;
            },
            [&](QWidget *w, qsizetype i) { apply(static_cast<Row *>(w), i); });
    }

    // The same, built lazily: inside a scroll area only the rows near what it shows are made (the
    // rest hold their place at the height of a made row), and more as it scrolls; outside one,
    // all of them. For lists that can run to hundreds of rows of one height. The functions are
    // kept and called again later, so they must own what they read (capture lists by value).
    void setLazyRows(
        const QStringList &ids, std::function<QWidget *()> create, std::function<void(QWidget *, qsizetype)> apply);
    template <typename Row, typename Create, typename Apply>
    void setLazyRowsOf(const QStringList &ids, Create create, Apply apply)
    {
        setLazyRows(
            ids, [create = std::move(create)]() -> QWidget * { return create(); },
            [apply = std::move(apply)](QWidget *w, qsizetype i) { apply(static_cast<Row *>(w), i); });
    }

    // A made row (null for one not made yet).
    QWidget *row(const QString &id) const { return m_rows.value(id); }
    // The made rows in display order.
    QList<QWidget *> rows() const;
    // The same, for a list whose rows are all Rows.
    template <typename Row> QList<Row *> rowsAs() const
    {
        QList<Row *> out;
        for (QWidget *w : rows())
            out.append(static_cast<Row *>(w));
        return out;
    }
    // One part of every row, in display order.
    template <typename Row, typename Part> QList<Part> partsOf(Part Row::*part) const
    {
        QList<Part> out;
        for (Row *row : rowsAs<Row>())
            out.append(row->*part);
        return out;
    }
    // The shown ids in order (with duplicates kept, a repeat carries its occurrence).
    const QStringList &ids() const { return m_ids; }
    int count() const { return int(m_ids.size()); }
    qsizetype rowsCreated() const { return m_created; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Order
    {
        QStringList keys;
        QHash<QString, qsizetype> firstIndex;
    };
    Order orderOf(const QStringList &ids) const;
    void seat();
    // Lazy lists: makes the rows near the visible part, and re-seats when it made any.
    void makeVisibleRows(bool reseat);
    std::pair<qsizetype, qsizetype> wantedRange();
    QAbstractScrollArea *enclosingScrollArea();
    int placeholderHeight(qsizetype from, qsizetype count) const;

    // First: the layout made in the constructor already sends events that read it.
    bool m_lazy = false;
    bool m_making = false;
    QVBoxLayout *m_layout;
    GroupDividerStyle m_dividerStyle;
    QStringList m_ids;
    QHash<QString, QWidget *> m_rows;
    // Recycled rows not shown now, hidden until a refresh needs them, with the id each showed.
    struct Spare
    {
        QString id;
        QWidget *row = nullptr;
    };
    QList<Spare> m_spare;
    QList<GroupDivider *> m_dividers;
    qsizetype m_created = 0;
    bool m_recycle = false;
    bool m_keepDuplicates = false;

    std::function<QWidget *()> m_create;
    std::function<void(QWidget *, qsizetype)> m_apply;
    QHash<QString, qsizetype> m_sourceIndex;
    int m_rowHeight = 0;
    // The widgets between this list and the scroll area's viewport: their moves are scrolling.
    QList<QPointer<QWidget>> m_watched;
};

} // namespace gantrix
