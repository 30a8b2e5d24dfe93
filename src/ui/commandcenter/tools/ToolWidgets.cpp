/*
 * Supplies the parts that tool tabs share: functions that build labels, badges, list cards and
 * empty bodies, and three widgets that lay out or paint themselves. MetaLine keeps its widgets on
 * one line and takes their widths from allocateMetaLine(). ShareRow breaks its items into lines by
 * their minimum widths, then shares out the width of each line. Neither uses a QLayout: they keep
 * a list of entries, compute their size hints from it, and set the children's geometry on a resize
 * or a LayoutRequest event.
 */
#include "ui/commandcenter/tools/ToolWidgets.h"

#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/TrayCard.h"
#include "ui/commandcenter/TabParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

namespace {
constexpr struct
{
    int titleBlockSpacing = 3; // between a tab's title and its subtitle
    double metaLineSpacing = 6;
    // The body an empty list shows in its place.
    int emptyStateInset = 12;
    int emptyStateSpacing = 12;
    int emptyStateTextSpacing = 3;
} kMetrics;
} // namespace

namespace ToolWidgets {

QWidget *titleBlock(const QString &title, const QString &subtitle)
{
    auto *block = new QWidget;
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kMetrics.titleBlockSpacing);
    col->addWidget(new GantrixLabel(title, GantrixType::pageTitle));
    col->addWidget(wrapping(subtitle, GantrixType::detail));
    return block;
}

GantrixLabel *wrapping(const QString &text, GantrixType style, std::optional<DynamicColor> color)
{
    auto *label = new GantrixLabel(text, style, std::move(color));
    label->setWordWrap(true);
    // Vertically the size hint is the least a layout may give, so the label can grow taller but is
    // not squeezed below it.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

// The body style is only a starting point, since the given font replaces it. The tooltip repeats
// the whole text, which helps where eliding cuts it.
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
    SoftBadgeStyle style = badges::kSmall;
    style.leadingDot = b.leadingDot;
    style.bordered = b.bordered;
    auto *pill = new SoftBadge(b.text, b.tone, style);
    if (!b.help.isEmpty())
        pill->setToolTip(plainToolTip(b.help));
    return pill;
}

// An unchanged text returns early, so this can be called on every refresh. Otherwise the button's
// own style is set again after the text, so that the style setter runs with the new text in place.
void setPrimaryText(BeveledPrimaryButton *button, const QString &text)
{
    if (button->text() == text)
        return;
    button->setText(text);
    button->setButtonStyle(button->buttonStyle());
}

// Writes every field that badge() reads, so nothing of the previous content stays on a reused
// pill; an empty help text clears the old tooltip.
void applyBadge(SoftBadge *pill, const ToolBadge &b)
{
    pill->setText(b.text);
    pill->setTone(b.tone);
    pill->setLeadingDot(b.leadingDot);
    pill->setBordered(b.bordered);
    pill->setToolTip(b.help.isEmpty() ? QString() : plainToolTip(b.help));
}

// The stretch comes after the count, so what the caller adds to the returned row ends up at the
// right edge. The card has no parent until the caller places it.
ListCard listCard(const QString &title)
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *row = nullptr;
    QWidget *header = tabparts::cardHeader(title, &row);
    auto *count = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount);
    row->addWidget(count);
    row->addStretch(1);
    card->setHeader(header);
    return {card, row, count};
}

// Both bodies go into the same column and neither is hidden here, so the caller decides which one
// shows.
void fillListCard(const ListCard &card, QWidget *empty, QWidget *list, const QString &footer)
{
    card.card->contentLayout()->addWidget(empty);
    card.card->contentLayout()->addWidget(list);
    card.card->setFooter(tabparts::cardFooter(footer));
}

QWidget *emptyState(GantrixLabel *title, const QString &detail, QAbstractButton *action)
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(
        kMetrics.emptyStateInset, kMetrics.emptyStateInset, kMetrics.emptyStateInset, kMetrics.emptyStateInset);
    row->setSpacing(kMetrics.emptyStateSpacing);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.emptyStateTextSpacing);
    texts->addWidget(title);
    texts->addWidget(wrapping(detail, GantrixType::detail));
    row->addLayout(texts, 1);
    row->addWidget(action);
    return body;
}

// Swaps the caller's pointer to a new, empty body. The old one is hidden at once but deleted only
// from the event loop, so a signal handler of one of its children can ask for the rebuild. The new
// body still has to be placed by the caller.
QWidget *freshBody(QWidget *&body, QWidget *owner)
{
    if (body) {
        body->hide();
        body->deleteLater();
    }
    body = new QWidget(owner);
    return body;
}

} // namespace ToolWidgets

// ---- MetaLine

MetaLine::MetaLine(QWidget *parent)
    : QWidget(parent)
    , m_spacing(kMetrics.metaLineSpacing)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// When the line is already on screen, setParent() leaves the widget hidden until it is shown, and
// hidden widgets take no room here. The same holds for the other add methods.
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

// The floor is width that place() reserves before the other widgets share the line; whatever is
// left over lets the widget grow back towards its size hint.
void MetaLine::addFlexibleWithFloor(QWidget *w, int priority, double floor)
{
    w->setParent(this);
    m_entries.append({w, MetaLineItem{.fixed = false, .priority = priority}, floor});
    updateGeometry();
}

// An empty maxWidth lifts the cap. place() is called directly because a new cap need not change
// the line's own size, and then no resize event would follow.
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

// The width at which nothing has to shrink, caps included. With a spacing of 6, a widget hinting
// 100 but capped at 60 and another hinting 50 give 60 + 50 + 6 = 116.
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

// A minimum width of zero lets the parent squeeze the line freely; place() then divides whatever
// width there is.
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
    // With no QLayout here, this event is the only notice that a child's size hint or visibility
    // changed.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

// Collects the visible widgets, lets allocateMetaLine() set the widths, hands spare room to
// widgets with a floor, then positions them all. Say the line is 200 wide with a spacing of 6, one
// widget hints 120 with a floor of 50, and another is fixed at 60. If the allocator grants 50 and
// 60, the spare is 200 - 110 - 6 = 84, and the first grows by 70 to its full 120.
void MetaLine::place()
{
    QList<MetaLineItem> items;
    QList<QWidget *> widgets;
    QList<double> floors;
    for (Entry &e : m_entries) {
        if (!e.widget || e.widget->isHidden())
            continue;
        MetaLineItem item = e.item;
        item.idealWidth = e.widget->sizeHint().width();
        // Lets the allocator ask what a label draws at a given width. The width is floored because
        // the geometry set below is floored too.
        if (auto *label = qobject_cast<GantrixLabel *>(e.widget.data()))
            item.drawnWidth = [label](double w) { return double(label->drawnWidth(int(std::floor(w)))); };
        // Its floor is held back as if it were fixed; what the others leave is added after.
        // Never more than the line itself holds.
        const double floor = std::min({e.floor, item.idealWidth, double(width())});
        // The lists share one index, so an entry without a floor still needs a value; -1 keeps it
        // out of the growth step below.
        floors.append(floor > 0 ? floor : -1);
        if (floor > 0) {
            item.fixed = true;
            item.idealWidth = floor;
        }
        items.append(item);
        widgets.append(e.widget);
    }
    m_lastWidths = allocateMetaLine(items, width(), m_spacing);
    double used = 0;
    int shownCount = 0;
    for (const double w : m_lastWidths) {
        used += w;
        shownCount += w > 0 ? 1 : 0;
    }
    double spare = width() - used - m_spacing * std::max(0, shownCount - 1);
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        if (floors[i] < 0 || spare <= 0)
            continue;
        // Widgets grow in the order they were added, none beyond its own size hint.
        const double grow = std::min(spare, widgets[i]->sizeHint().width() - m_lastWidths[i]);
        if (grow > 0) {
            m_lastWidths[i] += grow;
            spare -= grow;
        }
    }
    double x = 0;
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const double w = m_lastWidths[i];
        QWidget *child = widgets[i];
        if (w <= 0) {
            // An empty geometry is used instead of hide(), because the next pass skips hidden
            // widgets and this one could then never return when the line widens.
            child->setGeometry(int(x), 0, 0, 0);
            continue;
        }
        const int h = child->sizeHint().height();
        child->setGeometry(int(std::round(x)), (height() - h) / 2, int(std::floor(w)), h);
        x += w + m_spacing;
    }
}

// ---- ShareRow

ShareRow::ShareRow(const ShareRowStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_spacing(style.spacing)
    , m_vertical(style.vertical)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the size policy says so, and the height here
    // depends on how many lines the width allows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ShareRow::addFixed(QWidget *w)
{
    w->setParent(this);
    m_items.append({w, 0, 0, true});
    updateGeometry();
}

void ShareRow::addRanged(QWidget *w, double minWidth, double maxWidth)
{
    w->setParent(this);
    m_items.append({w, minWidth, maxWidth, false});
    updateGeometry();
}

void ShareRow::addCapped(QWidget *w, double minWidth, double maxWidth)
{
    w->setParent(this);
    m_items.append({w, minWidth, maxWidth, false, true});
    updateGeometry();
}

// A gap is an item without a widget. Its maximum is so large that it normally comes last when
// arrange() shares out a line, so it takes what the other items leave.
void ShareRow::addGap(double minWidth)
{
    m_items.append({nullptr, minWidth, 1e9, false});
}

double ShareRow::minOf(const Item &item) const
{
    return item.fixed ? item.widget->sizeHint().width() : item.minWidth;
}

// The result must not fall below the minimum, because arrange() passes both to std::clamp. With a
// range of 80 to 300, a size hint of 140 gives 140 and a hint of 50 gives 80.
double ShareRow::maxOf(const Item &item) const
{
    if (item.fixed)
        return item.widget->sizeHint().width();
    if (item.capToHint)
        return std::max(item.minWidth, std::min<double>(item.maxWidth, item.widget->sizeHint().width()));
    return item.maxWidth;
}

// Works out positions and widths without touching any widget, so heightForWidth() and place() get
// the same line breaks for the same width. Hidden widgets are left out, and a line height is the
// tallest size hint on that line.
QList<ShareRow::Placed> ShareRow::arrange(double width, QList<int> *lineHeights) const
{
    // No spacing beside a gap: the gap is the whole space between its neighbours.
    const auto spaceBetween
        = [&](qsizetype a, qsizetype b) { return m_items[a].widget && m_items[b].widget ? m_spacing : 0.0; };
    // Break into lines at the minimums; a gap never starts or ends a line.
    QList<QList<qsizetype>> lines(1);
    double x = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (item.widget && item.widget->isHidden())
            continue;
        // The first item of a line is taken without a width check, so one that is wider than the
        // row still gets a line of its own.
        if (lines.last().isEmpty()) {
            if (!item.widget)
                continue;
            lines.last().append(i);
            x = minOf(item);
            continue;
        }
        const double need = spaceBetween(lines.last().last(), i) + minOf(item);
        // A gap must leave room for the item after it on the same line.
        double after = 0;
        if (!item.widget) {
            for (qsizetype j = i + 1; j < m_items.size(); ++j) {
                if (m_items[j].widget && !m_items[j].widget->isHidden()) {
                    after = minOf(m_items[j]);
                    break;
                }
            }
        }
        // The half pixel keeps a small fraction from forcing a break. With a width of 300, x at
        // 200, a gap of at least 20 and a next item of 100, the sum is 320: a new line starts, the
        // gap is dropped and the item opens that line.
        if (x + need + after > width + 0.5) {
            lines.append(QList<qsizetype>());
            if (!item.widget)
                continue;
            lines.last().append(i);
            x = minOf(item);
        } else {
            lines.last().append(i);
            x += need;
        }
    }
    QList<Placed> out;
    if (lineHeights)
        lineHeights->clear();
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QList<qsizetype> line = lines[l];
        // A gap can still be last when only hidden widgets come after it.
        while (!line.isEmpty() && !m_items[line.last()].widget)
            line.removeLast();
        QHash<qsizetype, double> widths;
        double left = width;
        for (qsizetype k = 1; k < line.size(); ++k)
            left -= spaceBetween(line[k - 1], line[k]);
        QList<qsizetype> flexible;
        for (const qsizetype i : line) {
            if (m_items[i].fixed) {
                widths[i] = minOf(m_items[i]);
                left -= widths[i];
            } else {
                flexible.append(i);
            }
        }
        // Items with the least room to grow go first, so the width they cannot use passes to the
        // others. With 390 to share between ranges of 50 to 100 and 50 to 1000, the first is
        // offered 195 and takes 100, and the second gets 290.
        std::stable_sort(flexible.begin(), flexible.end(), [&](qsizetype a, qsizetype b) {
            return maxOf(m_items[a]) - minOf(m_items[a]) < maxOf(m_items[b]) - minOf(m_items[b]);
        });
        for (qsizetype k = 0; k < flexible.size(); ++k) {
            const Item &item = m_items[flexible[k]];
            // What the items after this one need at their minimums is kept back for them.
            double later = 0;
            for (qsizetype j = k + 1; j < flexible.size(); ++j)
                later += minOf(m_items[flexible[j]]);
            const double share = std::min(std::max(0.0, left) / double(flexible.size() - k), left - later);
            // The minimum wins even when too little is left, so a line that holds one oversized
            // item runs past the row's width.
            const double w = std::clamp(share, minOf(item), maxOf(item));
            widths[flexible[k]] = w;
            left -= w;
        }
        double at = 0;
        int height = 0;
        // Widths were found in sorted order, but positions follow the order in which the items
        // were added.
        for (qsizetype k = 0; k < line.size(); ++k) {
            const qsizetype i = line[k];
            if (k > 0)
                at += spaceBetween(line[k - 1], i);
            out.append({i, at, widths[i], int(l)});
            at += widths[i];
            if (m_items[i].widget)
                height = std::max(height, m_items[i].widget->sizeHint().height());
        }
        if (lineHeights)
            lineHeights->append(height);
    }
    return out;
}

QSize ShareRow::sizeHint() const
{
    double w = 0;
    int h = 0;
    int count = 0;
    for (const Item &item : m_items) {
        if (item.widget && item.widget->isHidden())
            continue;
        // A flexible item asks for 200, less if its maximum is lower and more if its minimum is
        // higher: 80 to 150 asks for 150, and 240 to 400 asks for 240.
        w += item.fixed ? minOf(item) : std::min(maxOf(item), std::max(item.minWidth, 200.0));
        if (item.widget)
            h = std::max(h, item.widget->sizeHint().height());
        ++count;
    }
    return {int(std::ceil(w + m_spacing * std::max(0, count - 1))), h};
}

// Items can wrap onto separate lines, so the widest single minimum is enough. Minimums of 120 and
// 90 give a width of 120, and the height is that of the wrapped lines.
QSize ShareRow::minimumSizeHint() const
{
    int w = 0;
    for (const Item &item : m_items)
        if (item.widget && !item.widget->isHidden())
            w = std::max(w, int(std::ceil(minOf(item))));
    return {w, heightForWidth(w)};
}

int ShareRow::heightForWidth(int width) const
{
    QList<int> heights;
    arrange(width, &heights);
    int h = 0;
    for (const int lh : heights)
        h += lh;
    return h + int(std::ceil(m_lineSpacing * std::max<qsizetype>(0, heights.size() - 1)));
}

void ShareRow::resizeEvent(QResizeEvent *)
{
    place();
}

bool ShareRow::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A change in a child can alter the number or height of the lines, so the parent has to
        // ask for the size again. place() follows directly, since the row's own size may stay the
        // same.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void ShareRow::place()
{
    QList<int> heights;
    const QList<Placed> placed = arrange(width(), &heights);
    const int before = m_lineCount;
    m_lineCount = int(heights.size());
    QList<int> tops;
    int y = 0;
    for (const int h : heights) {
        tops.append(y);
        y += h + int(std::ceil(m_lineSpacing));
    }
    for (const Placed &p : placed) {
        QWidget *w = m_items[p.item].widget;
        if (!w)
            continue;
        const int h = std::min(w->sizeHint().height(), heights[p.line]);
        int top = tops[p.line];
        if (m_vertical & Qt::AlignBottom)
            top += heights[p.line] - h;
        else if (m_vertical & Qt::AlignVCenter)
            top += (heights[p.line] - h) / 2;
        w->setGeometry(int(std::round(p.x)), top, int(std::floor(p.width)), h);
    }
    // A different number of lines means a different height for this width. Asking only on a change
    // keeps a resize from setting off another round each time.
    if (before != m_lineCount)
        updateGeometry();
}

// ---- RecessedBox

RecessedBox::RecessedBox(const RecessedBoxStyle &style, const DynamicColor &stroke, QWidget *parent)
    : QWidget(parent)
    , m_radius(style.radius)
    , m_stroke(stroke)
{ }

void RecessedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Colours are resolved at each paint, so a repaint picks up the current theme. The stroke
    // follows the fill, which would otherwise cover it.
    Paint::fill(&p, Paint::rounded(r, m_radius), GantrixTheme::recessedBg().resolve(this));
    Paint::strokeInside(&p, r, m_radius, m_stroke.resolve(this), 0.5);
}

} // namespace gantrix
