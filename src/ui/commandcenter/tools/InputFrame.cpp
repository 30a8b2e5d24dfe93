/*
 * Draws the rounded surface around a text input and keeps the input's text colours in step with
 * the theme. The fill, border and shadow are resolved at paint time, and the input's palette is
 * checked there too, so a changed theme takes effect with the next repaint. The frame only points
 * to its input: the caller places it inside, and it must not be destroyed while the frame can
 * still paint. The two helper functions make inputs without a frame of their own.
 */
#include "ui/commandcenter/tools/InputFrame.h"

#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/ThemedScrollBar.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace gantrix {

namespace {

constexpr struct
{
    // The shadow is drawn inside the frame's own bounds: the shape is inset so its blur, moved
    // down by the offset, stays within them.
    double shadowInsetX = 1;
    double shadowInsetTop = 0.5;
    double shadowInsetBottom = 1.5;
    double shadowRadius = 1.5;
    double shadowOffsetY = 0.75;
    double borderWidth = 0.5;
} kMetrics;

// Text inputs take the theme's ink (or another text colour) and a clear base; the frame around
// them draws the surface.
void themeInput(QWidget *input, const QWidget *context, const DynamicColor &text)
{
    QPalette p = input->palette();
    const QColor ink = text.resolve(context);
    const QColor placeholder = GantrixTheme::placeholder().resolve(context);
    // This runs from paintEvent, and setPalette makes the input repaint. Without the early return
    // each paint could prompt the next.
    if (p.color(QPalette::Text) == ink && p.color(QPalette::PlaceholderText) == placeholder)
        return;
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    input->setPalette(p);
}

} // namespace

InputFrame::InputFrame(double radius, const DynamicColor &fill, bool shadow, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
    , m_shadow(shadow)
    , m_text(GantrixTheme::ink())
{ }

void InputFrame::setTextColor(const DynamicColor &color)
{
    m_text = color;
    // With no input yet the colour is simply kept, and a later paint applies it.
    if (m_input)
        themeInput(m_input, this, m_text);
    update();
}

void InputFrame::paintEvent(QPaintEvent *)
{
    if (m_input)
        themeInput(m_input, this, m_text);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    if (m_shadow) {
        // A frame of 100 by 28 leaves a shape of 98 by 26 at (1, 0.5); fill and border use the
        // same reduced shape.
        r.adjust(kMetrics.shadowInsetX, kMetrics.shadowInsetTop, -kMetrics.shadowInsetX, -kMetrics.shadowInsetBottom);
        Paint::shadow(&p, r, m_radius, GantrixTheme::cardShadow().resolve(this), kMetrics.shadowRadius,
            QPointF(0, kMetrics.shadowOffsetY));
    }
    Paint::fill(&p, Paint::rounded(r, m_radius), m_fill.resolve(this));
    Paint::strokeInside(&p, r, m_radius, GantrixTheme::border().resolve(this), kMetrics.borderWidth);
}

QLineEdit *plainLineEdit(const QString &placeholder, const QFont &font)
{
    auto *edit = new QLineEdit;
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    edit->setFont(font);
    // Turns off the native focus ring, which would be drawn around the bare edit; it has an effect
    // on macOS only.
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    return edit;
}

QPlainTextEdit *plainTextPane(const QFont &font, bool readOnly)
{
    auto *edit = new QPlainTextEdit;
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(font);
    edit->setReadOnly(readOnly);
    // Has to follow setReadOnly, which picks interaction flags itself and would replace these.
    edit->setTextInteractionFlags(
        readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::TextEditorInteraction);
    // The viewport would otherwise fill its own background over the frame's surface.
    edit->viewport()->setAutoFillBackground(false);
    edit->setBackgroundVisible(false);
    ThemedScrollBar::install(edit);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return edit;
}

} // namespace gantrix
