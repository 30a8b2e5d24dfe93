/*
 * Implements buttons that paint their own faces and animate hover and press. FacedButton owns the
 * content row and two progress values running from 0 to 1; its subclasses supply colours and a
 * style, pass the measurements to configure(), and blend their faces by those values in
 * paintEvent(). Pointer and button signals drive the animations, and painting only reads them.
 * TactilePressButton stands apart: it draws no face and dims its child widgets while pressed.
 */
#include "ui/foundation/Buttons.h"

#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Keycap.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SymbolLabel.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace gantrix {

namespace {
// Blends two colours channel by channel, alpha included. A t at or beyond either end returns that
// end unchanged, so resting states show their exact colour.
QColor mix(const QColor &a, const QColor &b, double t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    QColor c;
    // With a clear end this plain blend would drag in the hidden colour of that end, often black,
    // and look dirty halfway. The branches below replace it: from clear to a colour of alpha 0.2,
    // t = 0.5 gives that same colour at alpha 0.1.
    c.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
        lerp(a.alphaF(), b.alphaF()));
    // A fully clear end keeps the other end's hue while fading.
    if (a.alpha() == 0)
        c.setRgbF(b.redF(), b.greenF(), b.blueF(), lerp(0, b.alphaF()));
    else if (b.alpha() == 0)
        c.setRgbF(a.redF(), a.greenF(), a.blueF(), lerp(a.alphaF(), 0));
    return c;
}

constexpr TextStyle kLabelText{12, QFont::Medium, -0.08};
// Between the label and the keycap beside it.
constexpr int kLabelSpacing = 6;

// Fades the whole widget, children included, so label, symbol and keycap need no disabled colours
// of their own. The widget owns its effect: setting a new one, or null, deletes the previous one.
void applyDisabledOpacity(QWidget *w, bool enabled)
{
    if (enabled) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(0.45);
    w->setGraphicsEffect(effect);
}
} // namespace

// ---- FacedButton

FacedButton::FacedButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_hover(new AnimatedValue(this))
    , m_press(new AnimatedValue(this))
{
    // The label row does not exist yet, and the subclass's colour is not known during construction.
    QAbstractButton::setText(text);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // Creating the layout on this button makes it the parent of whatever is added to the row
    // later.
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(kLabelSpacing);
    m_label = new GantrixLabel(text, GantrixType::bodyMedium);
    m_label->setFont(gantrixFont(kLabelText));
    // Lets the mouse through, so that a press on the text lands on the button.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAlignment(Qt::AlignCenter);
    m_row->addWidget(m_label, 1);
    if (text.isEmpty())
        m_label->hide();
    // Both signals lead to one slot that reads the current state, so the animation target can't
    // drift from isDown().
    connect(this, &QAbstractButton::pressed, this, &FacedButton::syncPressed);
    connect(this, &QAbstractButton::released, this, &FacedButton::syncPressed);
}

// Applies the measurements of a style; subclasses call it from their constructors and again when
// the style changes. An icon-only button drops its padding and is fixed both ways, so fullWidth
// has no effect on it.
void FacedButton::configure(double controlHeight, double leading, double trailing, bool fullWidth, bool iconOnly)
{
    m_controlHeight = controlHeight;
    m_iconOnly = iconOnly;
    if (iconOnly)
        m_row->setContentsMargins(0, 0, 0, 0);
    else
        m_row->setContentsMargins(int(std::round(leading)), 0, int(std::round(trailing)), 0);
    if (iconOnly)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    else
        setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The new style may bring another label colour, so the label and symbol are recoloured here.
    // This calls the subclass's labelColor(), which is why a subclass stores its style before
    // calling configure().
    refreshLabel();
    updateGeometry();
    update();
}

void FacedButton::setSymbol(const QString &name)
{
    // The symbol is made on first use and put ahead of the label; later calls just rename it.
    if (!m_symbol) {
        m_symbol = new SymbolLabel(name, symbols::kButton, labelColor());
        m_row->insertWidget(0, m_symbol, 0, Qt::AlignCenter);
    }
    m_symbol->setName(name);
    refreshLabel();
}

// Hides QAbstractButton::setText(), which is not virtual, so the visible label follows only when
// the call is made through this class. Unchanged text returns early and costs no new layout.
void FacedButton::setText(const QString &text)
{
    if (text == this->text())
        return;
    QAbstractButton::setText(text);
    refreshLabel();
    updateGeometry();
}

void FacedButton::setKeycap(const QString &label)
{
    // isPrimary() is read once, when the keycap is created; later calls change its label alone.
    if (!m_keycap) {
        m_keycap = new Keycap(label, isPrimary());
        m_row->addWidget(m_keycap, 0, Qt::AlignVCenter);
    }
    m_keycap->setLabel(label);
    updateGeometry();
}

// Replaces the standard content with a widget of the caller's. The row reparents it, so the button
// owns it from then on, and the widget it displaces is deleted later, once control is back in the
// event loop. The label, symbol and keycap are hidden, not destroyed.
void FacedButton::setContentWidget(QWidget *content)
{
    if (m_custom)
        m_custom->deleteLater();
    m_custom = content;
    if (m_symbol)
        m_symbol->hide();
    m_label->hide();
    if (m_keycap)
        m_keycap->hide();
    if (content) {
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (QWidget *child : content->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->addWidget(content, 1);
    }
    updateGeometry();
}

// Brings label and symbol in line with the current text and style. The label stays hidden while
// the text is empty or custom content is set, so a later setText() does not bring it back beside
// that content.
void FacedButton::refreshLabel()
{
    const DynamicColor c = labelColor();
    m_label->setColor(c);
    m_label->setText(text());
    m_label->setVisible(!text().isEmpty() && !m_custom);
    if (m_symbol)
        m_symbol->setColor(c);
    if (m_iconOnly && m_symbol)
        m_row->setAlignment(m_symbol, Qt::AlignCenter);
}

double FacedButton::hoverProgress() const
{
    return m_hover->value();
}

double FacedButton::pressProgress() const
{
    return m_press->value();
}

// Icon-only buttons are square, with the side rounded to the nearest pixel. Others take their
// width from the row and round the height up, growing if the content is taller: a control height
// of 26.4 gives 26 for an icon and at least 27 with text.
QSize FacedButton::sizeHint() const
{
    if (m_iconOnly) {
        const int s = int(std::round(m_controlHeight));
        return QSize(s, s);
    }
    const QSize content = m_row->sizeHint();
    return QSize(content.width(), std::max(int(std::ceil(m_controlHeight)), content.height()));
}

// Matches the preferred size so that layouts don't squeeze the label.
QSize FacedButton::minimumSizeHint() const
{
    return sizeHint();
}

void FacedButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    m_hover->animateTo(1, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None));
}

void FacedButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    m_hover->animateTo(0, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None));
}

void FacedButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Qt also sends this event when a parent is enabled or disabled, and isEnabled() takes the
    // parents into account, so the fade covers that case too.
    if (event->type() == QEvent::EnabledChange)
        applyDisabledOpacity(this, isEnabled());
}

bool FacedButton::event(QEvent *event)
{
    return QAbstractButton::event(event);
}

// Qt updates the down state before it emits pressed or released. Dragging the pointer off a held
// button also emits released, so the press look fades then and returns when the pointer does.
void FacedButton::syncPressed()
{
    m_press->animateTo(isDown() ? 1 : 0, GantrixMotion::choose(GantrixMotion::press(), GantrixMotion::Reduced::Fade));
}

// ---- BeveledPrimaryButton

BeveledPrimaryButton::BeveledPrimaryButton(const QString &text, BeveledPrimaryButtonStyle style, QWidget *parent)
    : FacedButton(text, parent)
{
    setButtonStyle(style);
}

void BeveledPrimaryButton::setButtonStyle(BeveledPrimaryButtonStyle style)
{
    m_style = style;
    // The fallback of 12 applies only to a padding that was not set; an explicit 0 is kept.
    configure(style.controlHeight, style.leadingPadding.value_or(12), style.trailingPadding.value_or(12),
        style.fullWidth, false);
}

DynamicColor BeveledPrimaryButton::labelColor() const
{
    return GantrixTheme::onPrimary();
}

void BeveledPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const double radius = m_style.cornerRadius;
    const QPainterPath face = Paint::rounded(r, radius);

    QLinearGradient bevel(r.topLeft(), r.bottomLeft());
    bevel.setColorAt(0, GantrixTheme::primaryBevelTop().resolve(this));
    bevel.setColorAt(1, GantrixTheme::primaryBevelBottom().resolve(this));
    Paint::fill(&p, face, bevel);
    // The highlight is laid over the bevel in proportion to hover progress, up to 6 percent, and
    // is left out while the button is disabled.
    if (isEnabled() && hoverProgress() > 0) {
        QColor hi = GantrixTheme::onPrimary().resolve(this);
        hi.setAlphaF(float(0.06 * hoverProgress()));
        Paint::fill(&p, face, hi);
    }
    if (pressProgress() > 0) {
        QColor shade = GantrixTheme::pressShade().resolve(this);
        // At full press this is round(25.5) = 26 of 255, about a tenth.
        shade.setAlpha(int(std::round(255 * 0.1 * pressProgress())));
        Paint::fill(&p, face, shade);
    }

    // Bevel edge: a gradient stroke inset by half a point, then the outer ring.
    {
        p.save();
        QLinearGradient edge(r.topLeft(), r.bottomLeft());
        edge.setColorAt(0, GantrixTheme::primaryEdgeTop().resolve(this));
        edge.setColorAt(1, GantrixTheme::primaryEdgeBottom().resolve(this));
        QPen pen(QBrush(edge), 0.75);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Half the 0.75 pen width is added because a stroke is centred on its path; its outer edge
        // then lies 0.5 inside the face. The radius shrinks by the same 0.875 to keep the corners
        // parallel, and stops at zero for small radii.
        const double inset = 0.5 + 0.375;
        p.drawPath(Paint::rounded(r.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)));
        p.restore();
    }
    Paint::strokeInside(&p, r, radius, GantrixTheme::primaryRing().resolve(this), 0.5);
}

// ---- QuietSecondaryButton

QuietSecondaryButton::QuietSecondaryButton(const QString &text, QuietSecondaryButtonStyle style, QWidget *parent)
    : FacedButton(text, parent)
{
    setButtonStyle(style);
}

void QuietSecondaryButton::setButtonStyle(QuietSecondaryButtonStyle style)
{
    // Must be stored before configure(), which reads labelColor() and through it the destructive
    // flag.
    m_style = style;
    const double fallback = style.ghost ? 9 : 11;
    configure(style.controlHeight, style.leadingPadding.value_or(fallback), style.trailingPadding.value_or(fallback),
        style.fullWidth && !style.iconOnly, style.iconOnly);
}

DynamicColor QuietSecondaryButton::labelColor() const
{
    return m_style.destructive ? toneColors(SoftTone::danger).ink : GantrixTheme::ink();
}

// Pressed is tested before hovered, so it wins when both hold, and destructive comes before ghost.
// A destructive ghost is therefore clear only at rest and turns red under the pointer. A plain
// ghost has one colour for both states, so pressing it adds nothing to a full hover.
DynamicColor QuietSecondaryButton::fillColor(const QuietSecondaryButtonStyle &s, bool pressed, bool hovered)
{
    const DynamicColor &dangerVivid = toneColors(SoftTone::danger).vivid;
    if (s.destructive) {
        if (pressed)
            return dangerVivid.opacity(0.22);
        if (hovered)
            return dangerVivid.opacity(0.16);
        return s.ghost ? GantrixTheme::clear() : toneColors(SoftTone::danger).fill;
    }
    if (s.ghost)
        return (pressed || hovered) ? GantrixTheme::hoverBg() : GantrixTheme::clear();
    if (pressed)
        return GantrixTheme::hoverBg();
    if (hovered)
        return GantrixTheme::recessedBg();
    return GantrixTheme::surface();
}

// Takes no pressed state: the outline responds to hover alone.
DynamicColor QuietSecondaryButton::strokeColor(const QuietSecondaryButtonStyle &s, bool hovered)
{
    const DynamicColor &dangerVivid = toneColors(SoftTone::danger).vivid;
    if (s.destructive) {
        if (hovered)
            return dangerVivid.opacity(0.34);
        return s.ghost ? GantrixTheme::clear() : dangerVivid.opacity(0.22);
    }
    if (s.ghost)
        return hovered ? GantrixTheme::borderSubtle() : GantrixTheme::clear();
    return hovered ? GantrixTheme::borderStrong() : GantrixTheme::border();
}

void QuietSecondaryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const double radius = m_style.cornerRadius;
    const bool hoverOk = isEnabled();
    // A disabled button is painted as not hovered, even if the pointer was over it when it was
    // disabled.
    const double h = hoverOk ? hoverProgress() : 0;
    const double pr = pressProgress();
    const QColor idle = fillColor(m_style, false, false).resolve(this);
    const QColor hovered = fillColor(m_style, false, true).resolve(this);
    const QColor pressed = fillColor(m_style, true, true).resolve(this);
    // Hover is blended first and press goes over the result. With h = 0.5 and pr = 0 the face is
    // halfway between idle and hovered; with pr = 1 it is the pressed colour whatever h is.
    Paint::fill(&p, Paint::rounded(r, radius), mix(mix(idle, hovered, h), pressed, pr));
    const QColor stroke = mix(strokeColor(m_style, false).resolve(this), strokeColor(m_style, true).resolve(this), h);
    Paint::strokeInside(&p, r, radius, stroke, 0.5);
}

// ---- TactilePressButton

TactilePressButton::TactilePressButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_press(new AnimatedValue(this))
{
    setAttribute(Qt::WA_Hover);
    auto sync = [this] {
        m_press->animateTo(
            isDown() ? 1 : 0, GantrixMotion::choose(GantrixMotion::press(), GantrixMotion::Reduced::Same));
    };
    connect(this, &QAbstractButton::pressed, this, sync);
    connect(this, &QAbstractButton::released, this, sync);
    // Runs on each step of the press animation. A button without child widgets gets no effect
    // here.
    connect(m_press, &AnimatedValue::valueChanged, this, [this](double v) {
        // Children (a custom label) dim with the button.
        if (findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            return;
        // Back at rest, the effect is deleted, so the children are drawn directly again.
        if (v <= 0) {
            setGraphicsEffect(nullptr);
            return;
        }
        // The effect made on the first step is reused for the rest of the press. The cast gives
        // null if there is none or it is of another type, and the new one then takes its place.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(1 - 0.3 * v);
    });
}

// The same factor the children are dimmed by: 1 at rest, 0.85 halfway and 0.7 fully pressed.
double TactilePressButton::pressOpacity() const
{
    return 1 - 0.3 * m_press->value();
}

// Deliberately empty: QAbstractButton leaves paintEvent() pure virtual, and here the child widgets
// are all there is to see.
void TactilePressButton::paintEvent(QPaintEvent *) { }

bool TactilePressButton::event(QEvent *event)
{
    return QAbstractButton::event(event);
}

} // namespace gantrix
