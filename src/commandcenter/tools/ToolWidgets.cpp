/*
 * Builds small widgets for tool pages and lays out a one-line row of them. The ToolWidgets
 * functions create or refresh labels, badges and containers. MetaLine has no QLayout: its add
 * methods record a width rule for each child, and place() gives visible children the widths worked
 * out by allocateMetaLine, running again on a resize, a layout request or a changed cap.
 * RecessedBox just paints its background and edge.
 */
#include "commandcenter/tools/ToolWidgets.h"

#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixLabel.h"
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

QWidget *titleBlock(const QString &title, const QString &subtitle)
{
    auto *block = new QWidget;
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    col->addWidget(new GantrixLabel(title, GantrixType::pageTitle));
    col->addWidget(wrapping(subtitle, GantrixType::detail));
    return block;
}

QWidget *cardFooter(const QString &text)
{
    auto *footer = new QWidget;
    auto *box = new QVBoxLayout(footer);
    box->setContentsMargins(10, 8, 10, 4);
    auto *label = new GantrixLabel(text, GantrixType::detail, GantrixTheme::muted());
    // Set after construction so that 11.5 replaces whatever size the detail style gave the label.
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
    // The body style is just a starting point; the caller's font takes its place.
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
    // Refreshes with an unchanged title stop here, which spares the button from being configured
    // again.
    if (button->text() == text)
        return;
    button->setText(text);
    button->setButtonStyle(button->buttonStyle());
}

// Updates a pill in place with a new badge's text, tone, dot and tooltip. An empty help text
// clears the tooltip, so none is left over from the previous badge.
void applyBadge(SoftBadge *pill, const ToolBadge &b)
{
    pill->setText(b.text);
    pill->setTone(b.tone);
    pill->setLeadingDot(b.leadingDot);
    pill->setToolTip(b.help.isEmpty() ? QString() : plainToolTip(b.help));
}

// Replaces the body through the caller's own pointer, so that pointer never keeps the old widget.
// The new body has owner as its parent but is in no layout; placing it is left to the caller.
QWidget *freshBody(QWidget *&body, QWidget *owner)
{
    if (body) {
        // deleteLater waits for the event loop, so a refresh started from inside the old body does
        // not destroy a widget still in use. Hiding it first keeps both bodies from showing
        // together.
        body->hide();
        body->deleteLater();
    }
    body = new QWidget(owner);
    return body;
}

} // namespace ToolWidgets

// ---- MetaLine

MetaLine::MetaLine(double spacing, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacing)
{
    // The height is held at that of sizeHint(), while the width takes whatever the parent can
    // give.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MetaLine::addFixed(QWidget *w)
{
    // The row becomes the child's parent and so its owner; the entry holds a QPointer, which turns
    // null if the child is deleted elsewhere.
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
            // Placed at once, because a new cap can leave the row's own size unchanged and then no
            // resizeEvent would follow.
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
        // Rounded up so that a fractional cap is not cut short: a label wanting 120 with a cap of
        // 80.5 counts as 81. Beside a 40 wide item and with spacing 6, the row asks for 127.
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
    // A minimum width of 0 lets the parent squeeze the row; place() then shortens or drops items.
    return {0, sizeHint().height()};
}

void MetaLine::resizeEvent(QResizeEvent *)
{
    place();
}

bool MetaLine::event(QEvent *event)
{
    // Qt posts this to a parent without a layout when a visible child's size hint changes or a
    // child is shown or hidden. Without it the row would keep stale widths until the next resize.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

// Collects the children that are neither deleted nor hidden, asks for their widths and sets them
// from left to right. items, widgets and m_lastWidths share one index, which differs from that of
// m_entries once a child is skipped.
void MetaLine::place()
{
    QList<MetaLineItem> items;
    QList<QWidget *> widgets;
    for (Entry &e : m_entries) {
        if (!e.widget || e.widget->isHidden())
            continue;
        MetaLineItem item = e.item;
        item.idealWidth = e.widget->sizeHint().width();
        if (auto *label = qobject_cast<GantrixLabel *>(e.widget.data()))
            item.drawnWidth = [label](double w) { return double(label->drawnWidth(int(std::floor(w)))); };
        items.append(item);
        widgets.append(e.widget);
    }
    m_lastWidths = allocateMetaLine(items, width(), m_spacing);
    double x = 0;
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const double w = m_lastWidths[i];
        QWidget *child = widgets[i];
        if (w <= 0) {
            // Shrunk to nothing rather than hidden: a hidden child would be skipped by the loop
            // above and could not return when the row widens. x stays put, so no gap is left.
            child->setGeometry(int(x), 0, 0, 0);
            continue;
        }
        const int h = child->sizeHint().height();
        // x keeps its fraction from item to item, so rounding errors do not add up along the row.
        child->setGeometry(int(std::round(x)), (height() - h) / 2, int(std::floor(w)), h);
        x += w + m_spacing;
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
    // The fill goes first, as it would otherwise cover the edge line. Both colours are resolved at
    // each paint rather than stored.
    Paint::fill(&p, Paint::rounded(r, m_radius), GantrixTheme::recessedBg().resolve(this));
    Paint::strokeInside(&p, r, m_radius, m_stroke.resolve(this), 0.5);
}

} // namespace gantrix
