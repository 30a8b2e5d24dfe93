/*
 * Draws a checkable button by hand, a small rounded box on the left and its label on the right,
 * with QAbstractButton supplying the clicks, keys and checked state. Hover, press and check each
 * have an AnimatedValue owned by the widget; event handlers and signal slots set their targets,
 * each step asks for a repaint, and paintEvent turns the current values into border colour, box
 * scale and tick ink. sizeHint and paintEvent measure the same label text in the same font, so a
 * change to one must be made in the other.
 */
#include "ui/foundation/AffectCheckbox.h"

#include "ui/platform/Symbols.h"
#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"
#include "core/foundation/VisibleText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace gantrix {

namespace {
constexpr TextStyle kLabelText{11.5};
QFont labelFont()
{
    return gantrixFont(kLabelText);
}
constexpr double kBox = 16;
constexpr double kGap = 8;
} // namespace

AffectCheckbox::AffectCheckbox(const QString &label, bool applyDefaultStringTruncation, QWidget *parent)
    : QAbstractButton(parent)
    , m_truncate(applyDefaultStringTruncation)
    , m_hover(new AnimatedValue(this))
    , m_press(new AnimatedValue(this))
    , m_check(new AnimatedValue(this))
{
    setText(label);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    // A truncating row may be squeezed by its layout down to minimumSizeHint and then elides its
    // label; otherwise the row keeps its hinted width.
    setSizePolicy(m_truncate ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One handler serves both signals because it reads isDown(), which already holds the new state
    // when pressed or released is emitted.
    auto press = [this] {
        m_press->animateTo(
            isDown() ? 1 : 0, GantrixMotion::choose(GantrixMotion::press(), GantrixMotion::Reduced::Fade));
    };
    connect(this, &QAbstractButton::pressed, this, press);
    connect(this, &QAbstractButton::released, this, press);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_check->target() != (on ? 1 : 0))
            m_check->setImmediately(on ? 1 : 0);
    });
}

void AffectCheckbox::nextCheckState()
{
    QAbstractButton::nextCheckState();
    m_check->animateTo(
        isChecked() ? 1 : 0, GantrixMotion::choose(GantrixMotion::snappySpring(), GantrixMotion::Reduced::Fade));
}

QSize AffectCheckbox::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    const double w = kBox + kGap + fm.horizontalAdvance(visibleText(text()));
    // With a 14 px font the box decides: 16 + 6 is 22, so the floor of 24 wins; a 20 px font gives
    // 26.
    const double h = std::max(24.0, std::max(kBox, fm.height()) + 6);
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize AffectCheckbox::minimumSizeHint() const
{
    if (!m_truncate)
        return sizeHint();
    // This leaves 40 px for the elided label: 16 + 8 + 40 is 64 px.
    return QSize(int(kBox + kGap + 40), sizeHint().height());
}

void AffectCheckbox::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    m_hover->animateTo(1, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None));
}

void AffectCheckbox::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    m_hover->animateTo(0, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None));
}

void AffectCheckbox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    QRectF box(0, cy - kBox / 2, kBox, kBox);

    p.save();
    // Pressed: the box shrinks to 92 % about its centre, unless motion is reduced.
    const double scale = GantrixMotion::reduceMotion() ? 1.0 : 1.0 - 0.08 * m_press->value();
    // Scaling works about the origin, so the box centre is moved there first and back afterwards.
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-box.center());
    const bool on = isChecked();
    Paint::fill(&p, Paint::rounded(box, 5), (on ? GantrixTheme::primary() : GantrixTheme::surface()).resolve(this));
    QColor border;
    if (on) {
        border = GantrixTheme::primary().resolve(this);
    } else {
        const QColor a = GantrixTheme::border().resolve(this);
        const QColor b = GantrixTheme::borderStrong().resolve(this);
        // Unchecked, the border blends from its resting to its stronger colour with hover, channel
        // by channel; a value of 0.5 lands halfway.
        const double t = m_hover->value();
        border = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * float(t));
    }
    Paint::strokeInside(&p, box, 5, border, 1);
    const double c = m_check->value();
    if (c > 0.001) {
        p.save();
        QColor ink = GantrixTheme::onPrimary().resolve(this);
        ink.setAlphaF(float(std::clamp(c, 0.0, 1.0)) * ink.alphaF());
        // Unless motion is reduced, the tick grows from 70 % to full size; values above 1 enlarge
        // it further, up to 1.06 at 1.2, while its alpha stays within 0 to 1.
        const double s = GantrixMotion::reduceMotion() ? 1.0 : 0.7 + 0.3 * std::clamp(c, 0.0, 1.2);
        p.translate(box.center());
        p.scale(s, s);
        p.translate(-box.center());
        Symbols::paint(&p, box, QStringLiteral("checkmark"), ink, 9.5);
        p.restore();
    }
    p.restore();

    p.setFont(labelFont());
    p.setPen(GantrixTheme::ink().resolve(this));
    const QRectF textRect(kBox + kGap, 0, width() - kBox - kGap, height());
    const QString label = visibleText(text());
    const QString shown
        = m_truncate ? QFontMetricsF(labelFont()).elidedText(label, Qt::ElideMiddle, textRect.width()) : label;
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace gantrix
