#include "ui/commandcenter/KeyedRowList.h"

#include "ui/foundation/GroupDivider.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace gantrix {

namespace {

// Rows are made this far (in viewports) above and below what the scroll area shows, so a scroll
// of a few lines finds them made.
constexpr double kMadeAhead = 0.5;
// Before the scroll area has a size: one window's worth of rows.
constexpr int kDefaultViewportHeight = 900;

int dividerHeight()
{
    static const int height = GroupDivider().sizeHint().height();
    return height;
}

} // namespace

KeyedRowList::KeyedRowList(const GroupDividerStyle &dividerStyle, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_dividerStyle(dividerStyle)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

KeyedRowList::Order KeyedRowList::orderOf(const QStringList &ids) const
{
    // The new order: each id once, or each occurrence under a key of its own.
    Order order;
    order.keys.reserve(ids.size());
    order.firstIndex.reserve(ids.size());
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QString key = ids[i];
        if (m_keepDuplicates) {
            const int n = seen.value(key, 0);
            seen.insert(key, n + 1);
            if (n > 0)
                key += QChar(0) + QString::number(n);
        }
        if (!order.firstIndex.contains(key)) {
            order.firstIndex.insert(key, i);
            order.keys.append(key);
        }
    }
    return order;
}

void KeyedRowList::setRows(const QStringList &ids, const std::function<QWidget *(qsizetype)> &make,
    const std::function<void(QWidget *, qsizetype)> &update)
{
    m_lazy = false;
    m_create = {};
    m_apply = {};
    const Order order = orderOf(ids);
    // Rows whose ids went away; with recycling they take the new ids.
    // Rows kept from earlier refreshes come first, so they are handed out last.
    QList<Spare> spare = std::exchange(m_spare, {});
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!order.firstIndex.contains(it.key())) {
            spare.append({it.key(), it.value()});
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // With recycling a new id takes first the kept row that last showed it, as it is (a search
    // that matched nothing and is erased again refills nothing), else another kept row.
    const bool recycling = m_recycle && update;
    QHash<QString, QWidget *> reclaimed;
    if (recycling) {
        for (Spare &s : spare) {
            if (order.firstIndex.contains(s.id) && !reclaimed.contains(s.id))
                reclaimed.insert(s.id, std::exchange(s.row, nullptr));
        }
    }
    qsizetype nextSpare = spare.size();
    const auto takeSpare = [&]() -> QWidget * {
        while (nextSpare > 0 && !spare[nextSpare - 1].row)
            --nextSpare;
        return nextSpare > 0 ? std::exchange(spare[--nextSpare].row, nullptr) : nullptr;
    };
    QHash<QString, QWidget *> rows;
    rows.reserve(order.keys.size());
    for (const QString &id : order.keys) {
        const qsizetype i = order.firstIndex.value(id);
        QWidget *w = m_rows.value(id);
        if (!w && recycling) {
            w = reclaimed.value(id);
            if (!w)
                w = takeSpare();
        }
        if (w) {
            if (update)
                update(w, i);
        } else {
            w = make(i);
            w->setParent(this);
            ++m_created;
        }
        rows.insert(id, w);
    }
    for (const Spare &gone : std::as_const(spare)) {
        if (!gone.row)
            continue;
        gone.row->hide();
        // A recycled row is kept hidden for the next refresh: a search that matches nothing and
        // then thousands again refills its rows rather than building them anew.
        if (m_recycle && update)
            m_spare.append(gone);
        else
            gone.row->deleteLater();
    }
    m_rows = rows;

    if (order.keys == m_ids)
        return;
    m_ids = order.keys;
    seat();
}

void KeyedRowList::setLazyRows(
    const QStringList &ids, std::function<QWidget *()> create, std::function<void(QWidget *, qsizetype)> apply)
{
    m_lazy = true;
    m_create = std::move(create);
    m_apply = std::move(apply);
    Order order = orderOf(ids);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!order.firstIndex.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            m_apply(it.value(), order.firstIndex.value(it.key()));
            ++it;
        }
    }
    m_sourceIndex = std::move(order.firstIndex);
    const bool reordered = order.keys != m_ids;
    m_ids = std::move(order.keys);
    makeVisibleRows(reordered);
}

void KeyedRowList::makeVisibleRows(bool reseat)
{
    if (m_making)
        return;
    m_making = true;
    if (!m_ids.isEmpty() && m_rows.isEmpty()) {
        // The first row is made at once: its height is every placeholder's.
        QWidget *w = m_create();
        w->setParent(this);
        m_apply(w, m_sourceIndex.value(m_ids.first()));
        m_rows.insert(m_ids.first(), w);
        ++m_created;
        reseat = true;
    }
    const auto [first, last] = wantedRange();
    for (qsizetype p = first; p <= last; ++p) {
        const QString &key = m_ids[p];
        if (m_rows.contains(key))
            continue;
        QWidget *w = m_create();
        w->setParent(this);
        m_apply(w, m_sourceIndex.value(key));
        m_rows.insert(key, w);
        ++m_created;
        reseat = true;
    }
    if (reseat)
        seat();
    m_making = false;
}

std::pair<qsizetype, qsizetype> KeyedRowList::wantedRange()
{
    const qsizetype n = m_ids.size();
    if (n == 0)
        return {0, -1};
    QAbstractScrollArea *area = enclosingScrollArea();
    if (!area)
        return {0, n - 1};
    if (m_rowHeight <= 0 && !m_rows.isEmpty()) {
        const QWidget *sample = m_rows.cbegin().value();
        m_rowHeight = std::max(1,
            sample->hasHeightForWidth() && width() > 0 ? sample->heightForWidth(width()) : sample->sizeHint().height());
    }
    const double unit = std::max(1, m_rowHeight) + (n > 1 ? dividerHeight() : 0);
    const QWidget *viewport = area->viewport();
    const int shown = viewport->height() > 0 ? viewport->height() : kDefaultViewportHeight;
    // Where the viewport's top falls in this list.
    const int top = -mapTo(viewport, QPoint(0, 0)).y();
    const double from = top - kMadeAhead * shown;
    const double to = top + (1 + kMadeAhead) * shown;
    if (to < 0)
        return {0, -1};
    const qsizetype first = std::clamp<qsizetype>(qsizetype(std::floor(from / unit)), 0, n - 1);
    const qsizetype last = std::clamp<qsizetype>(qsizetype(std::ceil(to / unit)), 0, n - 1);
    return {first, last};
}

QAbstractScrollArea *KeyedRowList::enclosingScrollArea()
{
    QList<QPointer<QWidget>> chain;
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        chain.append(w);
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); scroll && scroll->viewport() == w) {
            area = scroll;
            break;
        }
    }
    if (!area)
        chain.clear();
    if (chain != m_watched) {
        for (const QPointer<QWidget> &w : std::as_const(m_watched)) {
            if (w)
                w->removeEventFilter(this);
        }
        m_watched = chain;
        for (const QPointer<QWidget> &w : std::as_const(m_watched))
            w->installEventFilter(this);
    }
    return area;
}

int KeyedRowList::placeholderHeight(qsizetype from, qsizetype count) const
{
    const int divider = dividerHeight();
    const qsizetype dividers = from > 0 ? count : std::max<qsizetype>(0, count - 1);
    return int(std::min<qsizetype>(count * std::max(1, m_rowHeight) + dividers * divider, QWIDGETSIZE_MAX));
}

void KeyedRowList::seat()
{
    // Showing a widget in a shown window lays out every shown ancestor again at once, once per
    // widget: with this layout off while the rows and dividers are seated and shown, the window
    // is laid out once, at the end.
    const bool shown = isVisible();
    if (shown)
        m_layout->setEnabled(false);
    // Re-seat the widgets in order; none of them is rebuilt. Rows not made yet (lazy lists)
    // hold their place as one spacer per run.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    qsizetype used = 0;
    qsizetype runStart = -1;
    const auto closeRun = [&](qsizetype end) {
        if (runStart < 0)
            return;
        m_layout->addItem(
            new QSpacerItem(0, placeholderHeight(runStart, end - runStart), QSizePolicy::Minimum, QSizePolicy::Fixed));
        runStart = -1;
    };
    for (qsizetype p = 0; p < m_ids.size(); ++p) {
        QWidget *w = m_rows.value(m_ids[p]);
        if (!w) {
            if (runStart < 0)
                runStart = p;
            continue;
        }
        closeRun(p);
        if (p > 0) {
            // The dividers are alike, so they belong to positions, not rows; the ones not
            // needed now wait hidden.
            if (used == m_dividers.size())
                m_dividers.append(new GroupDivider(m_dividerStyle, this));
            GroupDivider *d = m_dividers[used++];
            d->show();
            m_layout->addWidget(d);
        }
        w->show();
        m_layout->addWidget(w);
    }
    closeRun(m_ids.size());
    for (qsizetype i = used; i < m_dividers.size(); ++i)
        m_dividers[i]->hide();
    if (shown) {
        m_layout->setEnabled(true);
        m_layout->invalidate();
        // What showing the last row did before: this list and its shown ancestors laid out now.
        for (QWidget *w = this; w && w->isVisible(); w = w->parentWidget()) {
            if (QLayout *layout = w->layout())
                layout->activate();
            if (w->isWindow())
                break;
        }
    }
}

bool KeyedRowList::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_lazy)
        makeVisibleRows(false);
    return handled;
}

bool KeyedRowList::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_lazy)
        makeVisibleRows(false);
    return QWidget::eventFilter(watched, event);
}

QList<QWidget *> KeyedRowList::rows() const
{
    QList<QWidget *> out;
    out.reserve(m_ids.size());
    for (const QString &id : m_ids) {
        if (QWidget *w = m_rows.value(id))
            out.append(w);
    }
    return out;
}

} // namespace gantrix
