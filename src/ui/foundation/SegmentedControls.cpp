/*
 * Lays out, paints and hit-tests a row of segments, with two controls on top that translate
 * between segment indices and option values or protection modes. A click travels outward as an
 * index, becomes a value, and goes to the callback and then to a signal; the pill stays put until
 * the owner calls the control's setter. `segmentRects` is the shared geometry behind painting,
 * hit-testing and pill placement. The pill's position is stored apart from it, so whatever changes
 * the rectangles must also call `placePill`.
 */
#include "ui/foundation/SegmentedControls.h"

#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "core/foundation/ModePresentation.h"
#include "ui/foundation/Painting.h"
#include "core/foundation/VisibleText.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace gantrix {

namespace {
// Measuring and painting both take their font from here, so the widths match the drawn text.
QFont segmentFont(double size, bool selected)
{
    return systemFont(size, selected ? QFont::DemiBold : QFont::Medium, -0.08);
}
} // namespace

SegmentedTray::SegmentedTray(const SegmentedStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_m(style)
    , m_pillX(new AnimatedValue(this))
    , m_pillW(new AnimatedValue(this))
    , m_pillOpacity(new AnimatedValue(this, 1))
    , m_hoverFade(new AnimatedValue(this))
{
    // Without tracking, move events would arrive only while a button is held, and hover would not
    // follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(m_m.equalWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The cached label widths stay valid, since padding is added outside them. The pill jumps to its
// new place, because the segments themselves do not animate.
void SegmentedTray::setHorizontalPadding(double padding)
{
    if (m_m.horizontalPadding == padding)
        return;
    m_m.horizontalPadding = padding;
    updateGeometry();
    placePill(false);
    update();
}

void SegmentedTray::setSegments(const QStringList &labels, const QList<std::optional<DynamicColor>> &dots)
{
    m_labels.clear();
    // Must be emptied even if the number of labels stays the same: `labelWidth` compares counts,
    // not texts, and would otherwise keep the old widths.
    m_labelWidths.clear();
    for (const QString &label : labels)
        m_labels.append(visibleText(label));
    m_dots = dots;
    m_hovered.reset();
    updateGeometry();
    placePill(false);
    update();
}

// An index outside the current segments counts as no selection, so the segments must be set first.
// Setting the same index again returns early and leaves a running slide alone.
void SegmentedTray::setSelectedIndex(std::optional<int> index)
{
    if (index && (*index < 0 || *index >= segmentCount()))
        index.reset();
    if (index == m_selected)
        return;
    // The pill slides only if it already stood somewhere; a first selection, or one after none,
    // appears in place.
    const bool hadPill = m_selected.has_value() && m_pillPlaced;
    m_selected = index;
    placePill(hadPill);
    update();
}

double SegmentedTray::labelWidth(int i) const
{
    // The semibold copy sizes the segment, so selection never changes its width. Measured once
    // per set of labels: a row around the control asks for its size at every layout.
    if (m_labelWidths.size() != m_labels.size()) {
        const QFontMetricsF metrics(segmentFont(m_m.fontSize, true));
        m_labelWidths.clear();
        for (const QString &label : std::as_const(m_labels))
            m_labelWidths.append(metrics.horizontalAdvance(label));
    }
    double w = m_labelWidths.at(i);
    if (m_m.dots)
        w += m_m.dotSize + m_m.dotSpacing;
    return w;
}

QList<QRectF> SegmentedTray::segmentRects() const
{
    QList<QRectF> out;
    const int n = segmentCount();
    if (n == 0)
        return out;
    const double pad = m_m.trayPadding;
    double x = pad;
    if (m_m.equalWidth) {
        // With padding 3, spacing 3, four segments and a width of 300, the inner width is 300 - 6
        // - 9 = 285 and each segment gets 71.25. They start at 3, 77.25, 151.5 and 225.75, and the
        // last ends at 297, leaving the padding on the right.
        const double inner = width() - 2 * pad - m_m.spacing * (n - 1);
        const double w = inner / n;
        for (int i = 0; i < n; ++i) {
            out.append(QRectF(x, pad, w, m_m.segmentHeight));
            x += w + m_m.spacing;
        }
        return out;
    }
    for (int i = 0; i < n; ++i) {
        const double w = labelWidth(i) + 2 * m_m.horizontalPadding;
        out.append(QRectF(x, pad, w, m_m.segmentHeight));
        x += w + m_m.spacing;
    }
    return out;
}

// Labels of 40 and 60 in the `kTray` style give 5 + 60 + 80 + 2 = 147. With equal widths both
// segments take the wider 80, giving 5 + 160 + 2 = 167. The widget's own width is not used, so the
// hint does not depend on the current layout.
QSize SegmentedTray::sizeHint() const
{
    double w = 2 * m_m.trayPadding;
    double widest = 0;
    for (int i = 0; i < segmentCount(); ++i) {
        const double sw = labelWidth(i) + 2 * m_m.horizontalPadding;
        widest = std::max(widest, sw);
        w += sw;
    }
    if (m_m.equalWidth)
        w = 2 * m_m.trayPadding + widest * segmentCount();
    w += m_m.spacing * std::max(0, segmentCount() - 1);
    return QSize(int(std::ceil(w)), int(std::ceil(m_m.segmentHeight + 2 * m_m.trayPadding)));
}

QSize SegmentedTray::minimumSizeHint() const
{
    return sizeHint();
}

// Moves the pill to the selected segment, sliding only if the caller asks for it and the motion
// settings supply a slide. With no selection it just marks the pill as unplaced, which hides it
// and makes the next selection appear without a slide.
void SegmentedTray::placePill(bool animated)
{
    if (!m_selected) {
        m_pillPlaced = false;
        return;
    }
    const QList<QRectF> rects = segmentRects();
    if (*m_selected >= rects.size())
        return;
    const QRectF r = rects.at(*m_selected);
    const auto slide = GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::None);
    if (animated && slide) {
        m_pillX->animateTo(r.x(), slide);
        m_pillW->animateTo(r.width(), slide);
    } else {
        m_pillX->setImmediately(r.x());
        m_pillW->setImmediately(r.width());
        // Under Reduce Motion the new pill fades in instead of sliding.
        if (animated && GantrixMotion::reduceMotion() && !GantrixMotion::animationsSettled()) {
            m_pillOpacity->setImmediately(0);
            m_pillOpacity->animateTo(1, GantrixMotion::reducedFade());
        } else {
            // Restores full opacity in case an earlier fade was still under way.
            m_pillOpacity->setImmediately(1);
        }
    }
    m_pillPlaced = true;
}

void SegmentedTray::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Equal segments change with the width, so the pill has to follow at once; this also cuts
    // short a slide aimed at the old position.
    placePill(false);
}

// The tray's padding and the gaps between segments belong to no segment, so they give no index.
std::optional<int> SegmentedTray::indexAt(QPointF pos) const
{
    const QList<QRectF> rects = segmentRects();
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(pos))
            return i;
    return std::nullopt;
}

void SegmentedTray::setHovered(std::optional<int> index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    // Each change restarts the fade at zero for the new segment. Leaving a segment removes its
    // fill at once, since painting needs a hovered index.
    m_hoverFade->setImmediately(0);
    m_hoverFade->animateTo(1, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None));
    update();
}

void SegmentedTray::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(indexAt(event->position()));
}

void SegmentedTray::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

// Remembers the segment under the press. The base handler is not called, so the event stays
// accepted and does not pass on to the parent widget.
void SegmentedTray::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = indexAt(event->position());
}

void SegmentedTray::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto at = indexAt(event->position());
    // A click needs press and release on the same segment, so dragging off cancels it. Testing
    // `at` first keeps a press and release in a gap, where both are empty, from counting as a
    // click.
    if (at && at == m_pressed)
        emit segmentClicked(*at);
    m_pressed.reset();
}

void SegmentedTray::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tray(0, 0, width(), m_m.segmentHeight + 2 * m_m.trayPadding);
    Paint::fill(&p, Paint::rounded(tray, m_m.trayRadius), GantrixTheme::trayBg().resolve(this));
    Paint::strokeInside(&p, tray, m_m.trayRadius, GantrixTheme::borderSubtle().resolve(this), 0.5);

    const QList<QRectF> rects = segmentRects();
    // The selected segment gets no hover fill. The size check covers an index left over from a
    // longer list.
    if (m_hovered && m_hovered != m_selected && *m_hovered < rects.size()) {
        const QColor c = GantrixTheme::hoverBg().opacity(m_hoverFade->value()).resolve(this);
        Paint::fill(&p, Paint::rounded(rects[*m_hovered], m_m.pillRadius), c);
    }
    if (m_selected && m_pillPlaced) {
        const QRectF pill(m_pillX->value(), m_m.trayPadding, m_pillW->value(), m_m.segmentHeight);
        p.save();
        p.setOpacity(m_pillOpacity->value());
        Paint::shadow(&p, pill, m_m.pillRadius, GantrixTheme::cardShadow().resolve(this), m_m.pillShadowBlur,
            QPointF(0, m_m.pillShadowY));
        Paint::fill(&p, Paint::rounded(pill, m_m.pillRadius), GantrixTheme::surface().resolve(this));
        Paint::strokeInside(&p, pill, m_m.pillRadius, GantrixTheme::cardStroke().resolve(this), 0.5);
        p.restore();
    }

    for (int i = 0; i < rects.size(); ++i) {
        const bool selected = m_selected == i;
        const bool hovered = m_hovered == i && !selected;
        const QRectF r = rects[i];
        const QFont font = segmentFont(m_m.fontSize, selected);
        const QFontMetricsF fm(font);
        const double textW = fm.horizontalAdvance(m_labels[i]);
        // With text 40 wide, a dot of 5.5 and spacing 5, the content is 50.5 wide. Around a centre
        // of 100 it starts at 74.75, the dot is centred at 77.5 and the text starts at 85.25.
        const double contentW = textW + (m_m.dots ? m_m.dotSize + m_m.dotSpacing : 0);
        double x = r.center().x() - contentW / 2;
        if (m_m.dots && i < m_dots.size() && m_dots[i]) {
            const double opacity = selected ? 1.0 : hovered ? 0.72 : 0.45;
            p.setPen(Qt::NoPen);
            p.setBrush(m_dots[i]->opacity(opacity).resolve(this));
            p.drawEllipse(QPointF(x + m_m.dotSize / 2, r.center().y()), m_m.dotSize / 2, m_m.dotSize / 2);
            x += m_m.dotSize + m_m.dotSpacing;
        }
        const DynamicColor color = selected ? GantrixTheme::ink()
            : hovered                       ? GantrixTheme::inkSoft()
                                            : GantrixTheme::muted();
        p.setFont(font);
        p.setPen(color.resolve(this));
        // One cached text per segment, so a repaint with the same font, box and label reuses its
        // shaping.
        if (m_shaped.size() != size_t(rects.size()))
            m_shaped.resize(size_t(rects.size()));
        // `ShapedText` clips text that overflows its box; the extra unit gives slack over the
        // measured advance.
        m_shaped[size_t(i)].draw(&p, QRectF(x, r.top(), textW + 1, r.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_labels[i]);
    }
}

// ---- TraySegmentedControl

TraySegmentedControl::TraySegmentedControl(QList<TraySegmentedOption> options, const QString &selection,
    const SegmentedStyle &style, std::function<void(const QString &)> onSelect, QWidget *parent)
    : SegmentedTray(style, parent)
    , m_selection(selection)
    , m_onSelect(std::move(onSelect))
{
    setOptions(std::move(options));
    connect(this, &SegmentedTray::segmentClicked, this, [this](int i) {
        if (i < 0 || i >= m_options.size())
            return;
        // Copied first, because the callback may call `setOptions` and replace the list while the
        // value is still needed for the signal.
        const QString value = m_options.at(i).value;
        if (m_onSelect)
            m_onSelect(value);
        emit selected(value);
    });
}

void TraySegmentedControl::setOptions(QList<TraySegmentedOption> options)
{
    m_options = std::move(options);
    QStringList labels;
    for (const auto &o : m_options)
        labels.append(o.label);
    setSegments(labels, {});
    // Looks the kept value up again, since its index may differ in the new list. A value that is
    // missing shows no pill but is remembered, and is selected again if a later list contains it.
    setSelection(m_selection);
}

void TraySegmentedControl::setSelection(const QString &value)
{
    m_selection = value;
    std::optional<int> index;
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options[i].value == value)
            index = i;
    setSelectedIndex(index);
}

// ---- ModeSegmentedControl

ModeSegmentedControl::ModeSegmentedControl(
    ProtectionMode selected, const SegmentedStyle &style, std::function<void(ProtectionMode)> onSelect, QWidget *parent)
    : SegmentedTray(style, parent)
    , m_selectedMode(selected)
    , m_onSelect(std::move(onSelect))
{
    QStringList labels;
    QList<std::optional<DynamicColor>> dots;
    // Labels, dots, clicks and `setSelected` all index by this display order, not by the enum's
    // numeric value.
    for (ProtectionMode m : kModeDisplayOrder) {
        labels.append(modeLabel(m));
        dots.append(toneColors(modeTone(m)).dot);
    }
    setSegments(labels, dots);
    // Comes after `setSegments`, because with no segments every index would be rejected.
    setSelected(selected);
    connect(this, &SegmentedTray::segmentClicked, this, [this](int i) {
        if (i < 0 || i >= int(kModeDisplayOrder.size()))
            return;
        const ProtectionMode mode = kModeDisplayOrder[size_t(i)];
        if (m_onSelect)
            m_onSelect(mode);
        emit modeSelected(mode);
    });
}

void ModeSegmentedControl::setSelected(ProtectionMode mode)
{
    m_selectedMode = mode;
    for (size_t i = 0; i < kModeDisplayOrder.size(); ++i)
        if (kModeDisplayOrder[i] == mode)
            setSelectedIndex(int(i));
}

} // namespace gantrix
