/*
 * Draws a toast card at the bottom of a column and moves it in and out. setToast() stores the text
 * and accent, then either refreshes the card in place or has animateTo() run m_progress between 0
 * and 1. Each step calls place() again with the column, inset and lift it was last given, so the
 * owner has to call place() before the card has a real position. toastLines() does the wrapping
 * for measuring, painting and shownLines(), which keeps the card's height in step with the text
 * drawn in it.
 */
#include "ui/menubar/PopoverToast.h"

#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"
#include "core/foundation/VisibleText.h"

#include <QPainter>

#include <cmath>

namespace gantrix {

namespace {

constexpr int shadowRoom = 14; // room around the card for its shadows
constexpr double padX = 11, padY = 7, dot = 6, gap = 7, radius = 8;
constexpr int maxLines = 2;
constexpr double pressedOpacity = 0.7;
constexpr double tightShadowBlur = 4;
constexpr QPointF tightShadowOffset{0, 2};
constexpr double wideShadowBlur = 12;
constexpr QPointF wideShadowOffset{0, 5};
constexpr double strokeWidth = 0.5;

constexpr TextStyle kToastText{11.5, QFont::Medium};

QFont toastFont()
{
    return gantrixFont(kToastText);
}

// The text in at most two lines at `width`, the last one cut at the tail.
// Lines broken at spaces only: a command or a path in a toast ("git push --force origin main")
// stays whole where it can; a word wider than the line is broken where it must. The last allowed
// line takes the rest, elided.
QStringList toastLines(const QString &text, const QFont &font, double width)
{
    const QFontMetricsF fm(font);
    QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // With maxLines at 2 this is reached as soon as one line is closed: the words from i on
        // are joined again and elided as one line, so the result never exceeds the limit.
        if (lines.size() == maxLines - 1) {
            QStringList rest = words.mid(i);
            if (!line.isEmpty())
                rest.prepend(line);
            lines << fm.elidedText(rest.join(QLatin1Char(' ')), Qt::ElideRight, width);
            return lines;
        }
        const QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        if (fm.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty()) {
            lines << line;
            line.clear();
            --i; // the word starts the next line
            continue;
        }
        // One word wider than the line: as many of its characters as fit.
        const QString word = words[i];
        // At least one character is taken even when none fits, so the word gets shorter on each
        // pass.
        qsizetype fit = 1;
        while (fit < word.size() && fm.horizontalAdvance(word.left(fit + 1)) <= width)
            ++fit;
        lines << word.left(fit);
        words[i] = word.mid(fit);
        --i;
    }
    // Empty text still gives one empty line, which keeps the card one line high.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

} // namespace

PopoverToast::PopoverToast(QWidget *parent)
    : QAbstractButton(parent)
{
    setToolTip(QStringLiteral("Click to dismiss"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        place(m_column, m_inset, m_lift);
        update();
    });
    // The signal also arrives after a fade-in, when m_showing is true and the card has to stay.
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        if (!m_showing)
            hide();
    });
}

void PopoverToast::setToast(const std::optional<QString> &text, const DynamicColor &accent)
{
    const bool show = text.has_value();
    m_accent = accent;
    // When the toast is cleared the old text is kept, so the card still has its words while it
    // fades out.
    if (show) {
        m_text = visibleText(*text); // toasts carry engine messages and names
        setAccessibleName(m_text);
    }
    // place() runs here because the new text may wrap to a different number of lines and change
    // the card's height.
    if (show == m_showing) {
        // A new text in place of a shown one: no transition.
        place(m_column, m_inset, m_lift);
        update();
        return;
    }
    m_showing = show;
    if (show) {
        // The local bool hides the member function of the same name, hence the qualified call.
        QWidget::show();
        raise();
    }
    animateTo(show ? 1.0 : 0.0);
}

void PopoverToast::animateTo(double target)
{
    // m_progress keeps its value when a run is stopped, so a toast brought back at 0.4 continues
    // from 0.4 instead of jumping.
    m_transition.stop();
    const auto motion = GantrixMotion::choose(MotionPreset::spring(0.28, 1.0), GantrixMotion::Reduced::Fade);
    // Without a motion no finished signal will come, so the end state and the hiding are handled
    // here.
    if (!motion) {
        m_progress = target;
        place(m_column, m_inset, m_lift);
        if (!m_showing)
            hide();
        update();
        return;
    }
    m_transition.setStartValue(m_progress);
    m_transition.setEndValue(target);
    m_transition.setDuration(motion->durationMs());
    m_transition.setEasingCurve(motion->easing());
    m_transition.start();
}

int PopoverToast::cardHeight(int width) const
{
    const QFont font = toastFont();
    const double textWidth = width - 2 * padX - dot - gap;
    const int lines = toastLines(m_text, font, textWidth).size();
    // Rounded up so that a fraction of a pixel is not cut: two lines of 14.2 plus 14 of padding
    // make 42.4, which becomes 43.
    return int(std::ceil(2 * padY + lines * QFontMetricsF(font).height()));
}

void PopoverToast::place(const QRect &column, int inset, int lift)
{
    m_column = column;
    m_inset = inset;
    m_lift = lift;
    if (!column.isValid())
        return;
    const int width = column.width() - 2 * inset;
    const int height = cardHeight(width);
    // Under Reduce Motion the toast only fades; otherwise it rises from the bottom edge.
    const bool slides = !GantrixMotion::reduceMotion();
    // For a height of 42 and a lift of 10 the card starts 52 lower, with its top just below the
    // column, and is 26 lower at half progress.
    const double travel = slides ? (1.0 - m_progress) * (height + lift) : 0.0;
    // QRect::bottom() is the last row inside the rectangle, so the edge itself is one further
    // down.
    const int top = column.bottom() + 1 - lift - height + int(std::lround(travel));
    // The widget is larger than the card by shadowRoom on each side; cardRect() takes that margin
    // off again.
    setGeometry(column.left() + inset - shadowRoom, top - shadowRoom, width + 2 * shadowRoom, height + 2 * shadowRoom);
}

QStringList PopoverToast::shownLines() const
{
    const QRectF card = cardRect();
    // This is the card's width less 35, the same width cardHeight() measures with.
    return toastLines(m_text, toastFont(), card.right() - padX - (card.left() + padX + dot + gap));
}

QSize PopoverToast::sizeHint() const
{
    return size();
}

QRectF PopoverToast::cardRect() const
{
    return QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
}

void PopoverToast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to the shadows, card, dot and text alike, so they fade as one.
    p.setOpacity(m_progress * (isDown() ? pressedOpacity : 1.0));
    const QRectF card = cardRect();

    Paint::shadow(
        &p, card, radius, GantrixTheme::overlayTightShadow().resolve(this), tightShadowBlur, tightShadowOffset);
    Paint::shadow(&p, card, radius, GantrixTheme::overlayShadow().resolve(this), wideShadowBlur, wideShadowOffset);
    Paint::fill(&p, Paint::rounded(card, radius), GantrixTheme::overlay().resolve(this));
    Paint::strokeInside(&p, card, radius, GantrixTheme::border().resolve(this), strokeWidth);

    const QFont font = toastFont();
    const QFontMetricsF fm(font);
    const double textLeft = card.left() + padX + dot + gap;
    const double textWidth = card.right() - padX - textLeft;
    const QStringList lines = toastLines(m_text, font, textWidth);
    const double textHeight = lines.size() * fm.height();
    const double textTop = card.top() + (card.height() - textHeight) / 2;

    p.setPen(Qt::NoPen);
    p.setBrush(m_accent.resolve(this));
    p.drawEllipse(QRectF(card.left() + padX, card.center().y() - dot / 2, dot, dot));

    p.setFont(font);
    p.setPen(GantrixTheme::ink().resolve(this));
    // drawText() takes the baseline, so the ascent is added to the top of each line.
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QPointF(textLeft, textTop + i * fm.height() + fm.ascent()), lines[i]);
}

} // namespace gantrix
