#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

namespace gantrix {

// The row widgets of one list, matched to the items by id on every update: a row whose id stays
// is kept (with its hover, focus and tooltip) and updated in place, new ids get new rows, and
// rows of ids that left are removed later, never while their own click is being handled.
// The rows sit in `layout` from `firstIndex` on, in the items' order.
template <class Row> class KeyedRows
{
public:
    KeyedRows(QBoxLayout *layout, int firstIndex = 0)
        : m_layout(layout)
        , m_first(firstIndex)
    { }

    const QList<Row *> &rows() const { return m_rows; }

    // make(item) builds a row; update(row, item, position) fills it.
    template <class Item, class IdOf, class Make, class Update>
    void sync(const QList<Item> &items, IdOf idOf, Make make, Update update)
    {
        // Lists per id: an engine that repeats an id still gets one row per item.
        QHash<QString, QList<Row *>> old;
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            old[m_ids[i]].append(m_rows[i]);

        QList<Row *> next;
        QStringList nextIds;
        next.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString id = idOf(items[i]);
            Row *row = nullptr;
            auto it = old.find(id);
            if (it != old.end() && !it->isEmpty())
                row = it->takeFirst();
            if (!row)
                row = make(items[i]);
            update(row, items[i], int(i));
            next.append(row);
            nextIds.append(id);
        }
        for (const QList<Row *> &gone : std::as_const(old)) {
            for (Row *row : gone) {
                m_layout->removeWidget(row);
                row->hide();
                row->deleteLater();
            }
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            const int at = m_first + int(i);
            if (m_layout->indexOf(next[i]) != at) {
                m_layout->removeWidget(next[i]);
                m_layout->insertWidget(at, next[i]);
            }
            if (next[i]->isHidden())
                next[i]->show();
        }
        m_rows = std::move(next);
        m_ids = std::move(nextIds);
    }

private:
    QBoxLayout *m_layout;
    int m_first;
    QList<Row *> m_rows;
    QStringList m_ids;
};

} // namespace gantrix
