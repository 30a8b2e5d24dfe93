#include "commandcenter/tools/ToolWidgets.h"

#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SoftBadge.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

namespace ToolWidgets {

QWidget *cardHeader(const QString &title, QHBoxLayout **rowOut)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 8);
    row->setSpacing(8);
    auto *label = new GantrixLabel(title, GantrixType::cardTitle);
    label->setElideMode(Qt::ElideRight);
    row->addWidget(label);
    if (rowOut)
        *rowOut = row;
    return header;
}

QWidget *cardFooter(const QString &text)
{
    auto *footer = new QWidget;
    auto *box = new QVBoxLayout(footer);
    box->setContentsMargins(10, 8, 10, 4);
    auto *label = new GantrixLabel(text, GantrixType::detail, GantrixTheme::muted());
    label->setFont(systemFont(11.5));
    label->setWordWrap(true);
    box->addWidget(label);
    return footer;
}

GantrixLabel *wrapping(const QString &text, GantrixType style, std::optional<DynamicColor> color)
{
    auto *label = new GantrixLabel(text, style, std::move(color));
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

GantrixLabel *line(
    const QString &text, const QFont &font, const DynamicColor &color, Qt::TextElideMode elide, bool tooltip)
{
    auto *label = new GantrixLabel(text, GantrixType::body, color);
    label->setFont(font);
    if (elide != Qt::ElideNone)
        label->setElideMode(elide);
    if (tooltip)
        label->setToolTip(plainToolTip(text));
    return label;
}

SoftBadge *badge(const ToolBadge &b)
{
    auto *pill = new SoftBadge(
        b.text, b.tone, SoftBadgeStyle{.size = SoftBadgeSize::sm, .leadingDot = b.leadingDot, .bordered = b.bordered});
    if (!b.help.isEmpty())
        pill->setToolTip(plainToolTip(b.help));
    return pill;
}

void setPrimaryText(BeveledPrimaryButton *button, const QString &text)
{
    if (button->text() == text)
        return;
    button->setText(text);
    button->setButtonStyle(button->buttonStyle());
}

void applyBadge(SoftBadge *pill, const ToolBadge &b)
{
    pill->setText(b.text);
    pill->setTone(b.tone);
    pill->setLeadingDot(b.leadingDot);
    pill->setToolTip(b.help.isEmpty() ? QString() : plainToolTip(b.help));
}

} // namespace ToolWidgets

// ---- MetaLine

MetaLine::MetaLine(double spacing, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacing)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MetaLine::addFixed(QWidget *w)
{
    w->setParent(this);
    m_entries.append({w, MetaLineItem{.fixed = true}});
    updateGeometry();
}

void MetaLine::addCapped(QWidget *w, double maxWidth, int priority)
{
    w->setParent(this);
    m_entries.append({w, MetaLineItem{.fixed = false, .maxWidth = maxWidth, .priority = priority}});
    updateGeometry();
}

void MetaLine::addFlexible(QWidget *w, int priority)
{
    w->setParent(this);
    m_entries.append({w, MetaLineItem{.fixed = false, .priority = priority}});
    updateGeometry();
}

void MetaLine::addHideIfNarrow(QWidget *w, double minWidth, int priority)
{
    w->setParent(this);
    m_entries.append({w, MetaLineItem{.fixed = false, .hideBelow = minWidth, .priority = priority}});
    updateGeometry();
}

void MetaLine::setMaxWidth(QWidget *w, std::optional<double> maxWidth)
{
    for (Entry &e : m_entries) {
        if (e.widget == w && e.item.maxWidth != maxWidth) {
            e.item.maxWidth = maxWidth;
            updateGeometry();
            place();
        }
    }
}

QSize MetaLine::sizeHint() const
{
    int w = 0;
    int h = 0;
    int shown = 0;
    for (const Entry &e : m_entries) {
        if (!e.widget || e.widget->isHidden())
            continue;
        const QSize s = e.widget->sizeHint();
        double ideal = s.width();
        if (e.item.maxWidth)
            ideal = std::min(ideal, *e.item.maxWidth);
        w += int(std::ceil(ideal));
        h = std::max(h, s.height());
        ++shown;
    }
    if (shown > 1)
        w += int(m_spacing * (shown - 1));
    return {w, h};
}

QSize MetaLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void MetaLine::resizeEvent(QResizeEvent *)
{
    place();
}

bool MetaLine::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void MetaLine::place()
{
    QList<MetaLineItem> items;
    QList<QWidget *> widgets;
    for (Entry &e : m_entries) {
        if (!e.widget || e.widget->isHidden())
            continue;
        MetaLineItem item = e.item;
        item.idealWidth = e.widget->sizeHint().width();
        items.append(item);
        widgets.append(e.widget);
    }
    m_lastWidths = allocateMetaLine(items, width(), m_spacing);
    double x = 0;
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const double w = m_lastWidths[i];
        QWidget *child = widgets[i];
        if (w <= 0 && items[i].hideBelow) {
            child->setGeometry(int(x), 0, 0, 0);
            continue;
        }
        const int h = child->sizeHint().height();
        child->setGeometry(int(std::round(x)), (height() - h) / 2, int(std::floor(w)), h);
        x += w + m_spacing;
    }
}

// ---- RecyclingRowList

RecyclingRowList::RecyclingRowList(double dividerInset, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_inset(dividerInset)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void RecyclingRowList::setRows(const QStringList &ids, const std::function<QWidget *(qsizetype)> &make,
    const std::function<void(QWidget *, qsizetype)> &update)
{
    // The new order, each id once.
    QStringList order;
    order.reserve(ids.size());
    QHash<QString, qsizetype> firstIndex;
    firstIndex.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (!firstIndex.contains(ids[i])) {
            firstIndex.insert(ids[i], i);
            order.append(ids[i]);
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

// ---- RecessedBox

RecessedBox::RecessedBox(double radius, const DynamicColor &stroke, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_stroke(stroke)
{ }

void RecessedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    Paint::fill(&p, Paint::rounded(r, m_radius), GantrixTheme::recessedBg().resolve(this));
    Paint::strokeInside(&p, r, m_radius, m_stroke.resolve(this), 0.5);
}

} // namespace gantrix
