/*
 * Paints a shortcut label centred on a small rounded key, and turns key sequences into such
 * labels. Measuring and painting use the same text style, so the key fits its label; the primary
 * flag affects only the colours and the border.
 */
#include "ui/foundation/Keycap.h"

#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace gantrix {

namespace {
constexpr TextStyle kLabelText{11, QFont::Medium, 0, true};
} // namespace

Keycap::Keycap(const QString &label, bool onPrimary, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_onPrimary(onPrimary)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks and hovering go to the widget underneath, such as the button that holds the key.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Keycap::setLabel(const QString &label)
{
    m_label = label;
    // The size policy is fixed, so a new label's width takes effect only once the layout asks for
    // the hint again.
    updateGeometry();
    update();
}

void Keycap::setOnPrimary(bool on)
{
    m_onPrimary = on;
    update();
}

QSize Keycap::sizeHint() const
{
    const QFontMetricsF fm(gantrixFont(kLabelText));
    // The 10 is the 5 pt that painting leaves free on each side: a 7 pt label gives 17, raised to
    // 20, and a 23.4 pt label gives 33.4, rounded up to 34.
    const double w = std::max(20.0, fm.horizontalAdvance(m_label) + 10);
    return QSize(int(std::ceil(w)), 20);
}

void Keycap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const auto &bg = m_onPrimary ? GantrixTheme::primaryKbdBg() : GantrixTheme::quietKbdBg();
    Paint::fill(&p, Paint::rounded(r, 5), bg.resolve(this));
    p.setFont(gantrixFont(kLabelText));
    p.setPen((m_onPrimary ? GantrixTheme::primaryKbdFg() : GantrixTheme::muted()).resolve(this));
    p.drawText(r.adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextSingleLine, m_label);
    if (!m_onPrimary)
        Paint::strokeInside(&p, r, 5, GantrixTheme::borderSubtle().resolve(this), 0.5);
}

QString Keycap::textFor(const QKeySequence &shortcut)
{
    QString text = shortcutText(shortcut);
    // Qt calls the main key Return and the keypad's Enter; both get the same arrow.
    text.replace(QLatin1String("Return"), QStringLiteral("↵"));
    text.replace(QLatin1String("Enter"), QStringLiteral("↵"));
    return text;
}

QString shortcutText(const QKeySequence &shortcut)
{
    return shortcut.toString(QKeySequence::NativeText);
}

} // namespace gantrix
