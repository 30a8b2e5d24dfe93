/*
 * Keeps a column of row widgets in step with a list of ids, reusing the widget of an id that
 * stays. A setRows call turns the ids into unique keys, sets aside widgets whose keys are gone,
 * then updates, recycles or makes a widget for each key. After that it fits the number of dividers
 * and, if the order changed, fills the layout again. The index given to the callbacks is a
 * position in the caller's list.
 */
#include "commandcenter/KeyedRowList.h"

#include "ui/foundation/GroupDivider.h"

#include <QVBoxLayout>

#include <algorithm>

namespace gantrix {

KeyedRowList::KeyedRowList(double dividerInset, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_inset(dividerInset)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void KeyedRowList::setRows(const QStringList &ids, const std::function<QWidget *(qsizetype)> &make,
    const std::function<void(QWidget *, qsizetype)> &update)
{
    // The new order: each id once, or each occurrence under a key of its own.
    QStringList order;
    order.reserve(ids.size());
    QHash<QString, qsizetype> firstIndex;
    firstIndex.reserve(ids.size());
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QString key = ids[i];
        // With ids a, a, b and duplicates kept, the keys are a, a plus a null character and "1",
        // and b, at indexes 0, 1 and 2. Otherwise the second a is dropped and b still has index 2,
        // although it is the second row.
        if (m_keepDuplicates) {
            const int n = seen.value(key, 0);
            seen.insert(key, n + 1);
            if (n > 0)
                key += QChar(0) + QString::number(n);
        }
        if (!firstIndex.contains(key)) {
            firstIndex.insert(key, i);
            order.append(key);
        }
    }
    // Rows whose ids went away; with recycling they take the new ids.
    QList<QWidget *> spare;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!firstIndex.contains(it.key())) {
            spare.append(it.value());
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    QHash<QString, QWidget *> rows;
    rows.reserve(order.size());
    for (const QString &id : order) {
        const qsizetype i = firstIndex.value(id);
        if (QWidget *existing = m_rows.value(id)) {
            // An empty `update` is allowed: kept rows then stay as they are, and nothing is
            // recycled, since a recycled widget would go on showing its old id.
            if (update)
                update(existing, i);
            rows.insert(id, existing);
        } else if (m_recycle && !spare.isEmpty() && update) {
            QWidget *w = spare.takeLast();
            update(w, i);
            rows.insert(id, w);
        } else {
            QWidget *w = make(i);
            w->setParent(this);
            ++m_created;
            rows.insert(id, w);
        }
    }
    for (QWidget *gone : std::as_const(spare)) {
        // Hidden at once, because deleteLater leaves the widget alive until control returns to the
        // event loop.
        gone->hide();
        gone->deleteLater();
    }
    m_rows = rows;

    // The dividers are alike, so they belong to positions, not rows.
    const qsizetype dividers = std::max<qsizetype>(0, order.size() - 1);
    while (m_dividers.size() > dividers) {
        GroupDivider *d = m_dividers.takeLast();
        d->hide();
        d->deleteLater();
    }
    while (m_dividers.size() < dividers)
        m_dividers.append(new GroupDivider(m_inset, this));

    // The same order means that no widget was made, recycled or dropped above, so the layout still
    // holds the right ones.
    if (order == m_ids)
        return;
    m_ids = order;
    // Re-seat the widgets in the new order; none of them is rebuilt.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0) {
            m_dividers[i - 1]->show();
            m_layout->addWidget(m_dividers[i - 1]);
        }
        QWidget *w = m_rows.value(order[i]);
        w->show();
        m_layout->addWidget(w);
    }
}

QList<QWidget *> KeyedRowList::rows() const
{
    QList<QWidget *> out;
    out.reserve(m_ids.size());
    for (const QString &id : m_ids)
        out.append(m_rows.value(id));
    return out;
}

} // namespace gantrix
