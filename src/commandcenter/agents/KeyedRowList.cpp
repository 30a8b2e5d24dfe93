/*
 * Shows one holder widget per key, with a divider above the row inside it, and carries holders
 * over from one sync to the next. When keys and order match the last call, sync just updates the
 * rows in place; otherwise it takes the holders out of the layout and adds them back in the new
 * order. Both callbacks must be callable, since a new row is created and then updated as well.
 */
#include "commandcenter/agents/KeyedRowList.h"

#include "ui/foundation/GroupDivider.h"

#include <QHash>
#include <QVBoxLayout>

namespace gantrix {

KeyedRowList::KeyedRowList(double dividerInset, QWidget *parent)
    : QWidget(parent)
    , m_inset(dividerInset)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void KeyedRowList::sync(const QStringList &keysIn, const Create &create, const Update &update)
{
    // An engine may report one id twice; the second occurrence is its own row.
    QStringList keys;
    QHash<QString, int> seen;
    for (const QString &k : keysIn) {
        const int n = seen.value(k, 0);
        seen.insert(k, n + 1);
        keys.append(n == 0 ? k : k + QChar(0) + QString::number(n));
    }

    // The usual poll: the same rows in the same order, only their contents may have changed.
    if (keys.size() == m_entries.size()) {
        bool same = true;
        for (int i = 0; same && i < keys.size(); ++i)
            same = keys[i] == m_entries[i].key;
        if (same) {
            for (int i = 0; i < keys.size(); ++i)
                update(m_entries[i].row, i);
            return;
        }
    }

    QHash<QString, Entry> old;
    for (const Entry &e : m_entries)
        old.insert(e.key, e);
    // All holders leave the layout first, so adding them one by one below gives the order of the
    // keys. Going from a, b to b, c reuses b, builds c and leaves a in `old`, to be removed at the
    // end.
    for (const Entry &e : m_entries)
        m_layout->removeWidget(e.holder);

    QList<Entry> next;
    next.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        Entry e;
        if (auto it = old.find(keys[i]); it != old.end()) {
            e = *it;
            old.erase(it);
            update(e.row, i);
        } else {
            e.key = keys[i];
            e.holder = new QWidget(this);
            auto *col = new QVBoxLayout(e.holder);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(0);
            e.divider = new GroupDivider(m_inset, e.holder);
            col->addWidget(e.divider);
            e.row = create(i);
            e.row->setParent(e.holder);
            col->addWidget(e.row);
            update(e.row, i);
        }
        // The divider travels with its row, so a row that moves to the top hides it and one that
        // leaves the top shows it again.
        e.divider->setVisible(i > 0);
        m_layout->addWidget(e.holder);
        e.holder->show();
        next.append(e);
    }
    for (const Entry &e : std::as_const(old)) {
        e.holder->hide();
        // The row and divider are children of the holder and are deleted with it.
        e.holder->deleteLater();
    }
    m_entries = std::move(next);
}

QList<QWidget *> KeyedRowList::rows() const
{
    QList<QWidget *> out;
    for (const Entry &e : m_entries)
        out.append(e.row);
    return out;
}

} // namespace gantrix
