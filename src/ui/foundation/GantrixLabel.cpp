/*
 * Fits plain text to the width it is given, either as one line (shrunk, then elided) or as wrapped
 * lines with an optional limit. Height queries and painting share the same measuring steps,
 * fittedLine for one line and wrappedLines for several, so the layout reserves the room the paint
 * then fills. Both steps keep just their last result, in mutable members stored with the inputs
 * they were measured for, and the references they return hold only until a call with other inputs.
 * Colour plays no part in measuring and is resolved on each paint. Pixmaps and mouse-selectable
 * text are left to QLabel to draw.
 */
#include "ui/foundation/GantrixLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/foundation/VisibleText.h"

namespace gantrix {

namespace {

// A wrapped label asks for at most this many average characters per line, as QLabel does,
// so a long paragraph does not ask its row for the width of all its text.
constexpr int preferredLineChars = 80;

// The character whose width minimumSizeHint takes as the narrowest useful label.
const QString &ellipsis()
{
    static const QString mark(QChar(0x2026));
    return mark;
}

} // namespace

// The text goes in last, through this class's own setText, so it is already converted when the
// first measurement reads text().
GantrixLabel::GantrixLabel(const QString &text, GantrixType style, std::optional<DynamicColor> color, QWidget *parent)
    : QLabel(parent)
    , m_style(style)
    , m_color(std::move(color))
{
    setTextFormat(Qt::PlainText);
    // Inside a button the inherited role would be ButtonText; the label keeps its own.
    setForegroundRole(QPalette::WindowText);
    setFont(gantrixFont(style));
    setText(text);
}

GantrixLabel::GantrixLabel(GantrixType style, QWidget *parent)
    : GantrixLabel(QString(), style, std::nullopt, parent)
{ }

GantrixLabel::GantrixLabel(const QString &text, const TextStyle &style, const DynamicColor &color, QWidget *parent)
    : GantrixLabel(text, GantrixType::body, color, parent)
{
    // Replaces the body font set by the delegated constructor. The stored style stays body, which
    // only matters if the colour is later reset to none, since color() then falls back to the body
    // default.
    setFont(gantrixFont(style));
}

GantrixLabel::GantrixLabel(const QFont &font, const DynamicColor &color, QWidget *parent)
    : GantrixLabel(QString(), GantrixType::body, color, parent)
{
    setFont(font);
    // A single line keeps its height in a row that is taller than the text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GantrixLabel::setText(const QString &text)
{
    // The converted text is what QLabel stores, so text(), the caches and the paint all see the
    // same characters.
    QLabel::setText(visibleText(text, VisibleLineFeeds::Keep));
}

void GantrixLabel::setStyle(GantrixType style)
{
    m_style = style;
    setFont(gantrixFont(style));
    // The default colour depends on the style, so a repaint is needed even when both styles have
    // the same font.
    update();
}

void GantrixLabel::setColor(std::optional<DynamicColor> color)
{
    if (color == m_color)
        return;
    m_color = std::move(color);
    update();
}

DynamicColor GantrixLabel::color() const
{
    return m_color ? *m_color : defaultColor(m_style);
}

void GantrixLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    // The mode decides whether minimumSizeHint is one ellipsis wide or the whole text, so the
    // parent layout has to ask again.
    updateGeometry();
    update();
}

void GantrixLabel::setMaxLines(int lines)
{
    // Negative counts become 0, which means no limit.
    m_maxLines = std::max(0, lines);
    // The line limit is not among the inputs wrappedLines compares, so the kept lines must be
    // dropped here or the old limit would go on showing.
    m_layoutWidth = -1;
    setWordWrap(m_maxLines != 1);
    if (m_maxLines != 1) {
        QSizePolicy policy = sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        // Without this flag in the size policy, layouts would not ask heightForWidth and would
        // give a wrapped label the height of its hint at another width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    updateGeometry();
    update();
}

void GantrixLabel::setMinimumScale(double scale)
{
    // 1.0 turns shrinking off; the floor of 0.1 keeps the fitted font size above zero.
    m_minimumScale = std::clamp(scale, 0.1, 1.0);
    updateGeometry();
    update();
}

bool GantrixLabel::wraps() const
{
    // Either switch is enough: setWordWrap(true) with the default limit of 1 wraps as well, and
    // wrappedLines then treats that 1 as no limit.
    return wordWrap() || m_maxLines != 1;
}

int GantrixLabel::lineHeight() const
{
    // Rounded up so that stacked lines do not overlap: a font height of 15.2 gives 16.
    return int(std::ceil(QFontMetricsF(font()).height()));
}

QSize GantrixLabel::margins() const
{
    const QMargins m = contentsMargins();
    // QLabel's own margin() applies on each side, on top of the contents margins: 4 left, 4 right
    // and a margin of 2 make 12 across.
    return {m.left() + m.right() + 2 * margin(), m.top() + m.bottom() + 2 * margin()};
}

QFont GantrixLabel::fittedFont(int width) const
{
    return fittedLine(width).font;
}

QString GantrixLabel::elidedLine(int width) const
{
    return fittedLine(width).text;
}

double GantrixLabel::naturalAdvance() const
{
    if (text() != m_advanceText || font() != m_advanceFont) {
        m_advanceText = text();
        m_advanceFont = font();
        m_advance = QFontMetricsF(font()).horizontalAdvance(text());
    }
    return m_advance;
}

const GantrixLabel::FittedLine &GantrixLabel::fittedLine(int width) const
{
    // All five inputs must match. Font and text are compared by value, so setText and setFont need
    // not clear anything here.
    if (width == m_lineWidth && m_elide == m_lineElide && m_minimumScale == m_lineScale && text() == m_lineText
        && font() == m_lineFont)
        return m_line;
    m_lineText = text();
    m_lineFont = font();
    m_lineWidth = width;
    m_lineElide = m_elide;
    m_lineScale = m_minimumScale;

    QFont fitted = font();
    if (m_minimumScale < 1.0) {
        const double natural = naturalAdvance();
        if (natural > width && natural > 0) {
            // With a natural width of 200, a box of 160 and a minimum of 0.75 the scale starts at
            // 0.8, so 13 pt becomes 10.4 pt. A box of 100 would need 0.5, so it starts at 0.75,
            // the loop is skipped and the text is elided below.
            double scale = std::max(m_minimumScale, width / natural);
            fitted.setPointSizeF(font().pointSizeF() * scale);
            // Advances do not scale exactly with the size: step down until the text fits, or the
            // minimum is reached, so a text that fits at the minimum is never elided.
            while (scale > m_minimumScale && QFontMetricsF(fitted).horizontalAdvance(text()) > width + 0.5) {
                scale = std::max(m_minimumScale, scale - 0.01);
                fitted.setPointSizeF(font().pointSizeF() * scale);
            }
        }
    }
    QString flat = text();
    // A single line cannot show a hard break, so each becomes a space.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetricsF fm(fitted);
    // When neither the font nor the text was changed, the kept advance is reused instead of
    // shaping the text again.
    double advance = fitted == font() && flat == text() ? naturalAdvance() : fm.horizontalAdvance(flat);
    // Half a pixel of tolerance, the same as in the loop above, keeps rounding from eliding a text
    // that fits. Even with Qt::ElideNone an overlong line is elided at its end here.
    if (advance > width + 0.5) {
        flat = fm.elidedText(flat, m_elide == Qt::ElideNone ? Qt::ElideRight : m_elide, width);
        advance = fm.horizontalAdvance(flat);
    }
    m_line = {fitted, flat, advance};
    return m_line;
}

const QStringList &GantrixLabel::wrappedLines(int width) const
{
    if (width == m_layoutWidth && text() == m_layoutText && font() == m_layoutFont)
        return m_layoutLines;
    m_layoutText = text();
    m_layoutFont = font();
    m_layoutWidth = width;
    m_layoutLines.clear();

    const QFontMetricsF fm(font());
    // setWordWrap(true) alone asks for every line; setMaxLines(n) for at most n.
    const int limit = wordWrap() && m_maxLines == 1 ? 0 : m_maxLines;
    // Hard line breaks first, then wrapping (anywhere when a token does not fit).
    const QStringList paragraphs = m_layoutText.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // Reached when one slot is left. With a limit of 2, the text "a\nb\nc" gives "a" and
            // then "b c", joined by a space and elided if too wide.
            if (limit > 0 && m_layoutLines.size() == limit - 1) {
                // The last allowed line takes the rest of the text, elided.
                QString rest = paragraphs[p].mid(line.textStart());
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs[q];
                m_layoutLines << fm.elidedText(rest, Qt::ElideRight, width);
                layout.endLayout();
                return m_layoutLines;
            }
            m_layoutLines << paragraphs[p].mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (paragraphs[p].isEmpty())
            m_layoutLines << QString();
    }
    return m_layoutLines;
}

QString GantrixLabel::shownText() const
{
    if (wraps())
        return shownLines(contentsRect().width() - 2 * margin()).join(QLatin1Char('\n'));
    return elidedLine(contentsRect().width() - 2 * margin());
}

QStringList GantrixLabel::shownLines(int width) const
{
    if (!wraps())
        return {elidedLine(width)};
    // A label not yet given a width has nothing to wrap to, so the text comes back whole as one
    // entry.
    if (width <= 0)
        return {text()};
    return wrappedLines(width);
}

int GantrixLabel::drawnWidth(int width) const
{
    if (wraps() || m_elide == Qt::ElideNone)
        return width;
    // Rounded up so that the last glyph keeps its room: an advance of 103.4 with margins of 8
    // gives 112, never more than the width passed in.
    const int drawn = int(std::ceil(fittedLine(width - margins().width()).advance));
    return std::min(width, drawn + margins().width());
}

QSize GantrixLabel::sizeHint() const
{
    if (!pixmap().isNull())
        return QLabel::sizeHint();
    // Margins are added after the cache, so changing them needs no new measurement. The elide mode
    // and minimum scale are not compared because the hint does not use them.
    if (m_hintText == text() && m_hintFont == font() && m_hintWraps == wraps() && m_hintMaxLines == m_maxLines)
        return m_hint + margins();
    const QFontMetricsF fm(font());
    double widest = 0;
    if (!text().contains(QLatin1Char('\n')))
        widest = naturalAdvance();
    else
        for (const QString &line : text().split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
    int width = int(std::ceil(widest));
    int height = lineHeight();
    if (wraps()) {
        // As QLabel does: a paragraph of a few lines asks for a narrower, taller box.
        const auto widestAt = [&](int w) {
            double widestLine = 0;
            for (const QString &line : shownLines(w))
                widestLine = std::max(widestLine, fm.horizontalAdvance(line.trimmed()));
            return int(std::ceil(widestLine));
        };
        // With an average character of 7 pixels the first try is 560 wide. Under 4 lines and wider
        // than 280, it drops to 280; under 2 lines and wider than 140, it drops to 140. Each try
        // replaces the lines kept by wrappedLines.
        const int tryWidth = int(std::ceil(fm.averageCharWidth() * preferredLineChars));
        width = tryWidth;
        if (shownLines(width).size() < 4 && widestAt(width) > tryWidth / 2)
            width = tryWidth / 2;
        if (shownLines(width).size() < 2 && widestAt(width) > tryWidth / 4)
            width = tryWidth / 4;
        const int lines = std::max<int>(1, shownLines(width).size());
        // Trims the box to its widest line, so the label does not ask for empty room beside short
        // lines.
        width = std::min(width, widestAt(width));
        height = lines * lineHeight();
    }
    m_hintText = text();
    m_hintFont = font();
    m_hintWraps = wraps();
    m_hintMaxLines = m_maxLines;
    m_hint = QSize(width, height);
    return m_hint + margins();
}

QSize GantrixLabel::minimumSizeHint() const
{
    if (!pixmap().isNull())
        return QLabel::minimumSizeHint();
    const QFontMetricsF fm(font());
    const int ellipsisWidth = int(std::ceil(fm.horizontalAdvance(ellipsis())));
    if (wraps())
        return QSize(ellipsisWidth, lineHeight()) + margins();
    if (m_elide != Qt::ElideNone)
        return QSize(ellipsisWidth, lineHeight()) + margins();
    // A line that may not elide can only shrink, so 200 pixels at a minimum scale of 0.8 need at
    // least 160.
    return QSize(int(std::ceil(naturalAdvance() * m_minimumScale)), lineHeight()) + margins();
}

bool GantrixLabel::hasHeightForWidth() const
{
    return wraps();
}

int GantrixLabel::heightForWidth(int width) const
{
    if (!wraps())
        return sizeHint().height();
    const int inner = width - margins().width();
    // Lines are counted at the width inside the margins, then the margins go back onto the height.
    // At least one line is reserved.
    return std::max<int>(1, shownLines(inner).size()) * lineHeight() + margins().height();
}

void GantrixLabel::changeEvent(QEvent *event)
{
    // A new font moves the line breaks, so the kept lines go before QLabel reacts to the change.
    if (event->type() == QEvent::FontChange)
        m_layoutWidth = -1;
    QLabel::changeEvent(event);
}

void GantrixLabel::paintEvent(QPaintEvent *event)
{
    const QColor c = color().resolve(this);
    // Setting the palette only when the colour differs matters: it triggers a change event and a
    // repaint, so doing it on each paint would keep the label repainting.
    if (!pixmap().isNull() || textInteractionFlags() & Qt::TextSelectableByMouse) {
        // QLabel draws these itself and reads the palette; keep it on the resolved colour.
        if (palette().color(QPalette::WindowText) != c) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, c);
            p.setColor(QPalette::Text, c);
            setPalette(p);
        }
        QLabel::paintEvent(event);
        return;
    }

    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(c);
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = alignment();
    const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;

    if (!wraps()) {
        // Measured once and kept: the paint shapes the text only to draw it. The line is already
        // fitted; eliding again would cut one that ends in spaces.
        const FittedLine &line = fittedLine(box.width());
        p.setFont(line.font);
        m_shaped.draw(&p, box, int(horizontal | (align & Qt::AlignVertical_Mask)) | Qt::TextSingleLine, line.text);
        return;
    }

    p.setFont(font());
    const int lh = lineHeight();
    const QStringList &lines = shownLines(box.width());
    const int block = int(lines.size()) * lh;
    double y = box.top();
    // Two lines of 16 in a box of 60 start 14 down. The lower bound of 0 makes a block taller than
    // its box start at the top, so the first lines stay visible.
    if (align & Qt::AlignVCenter)
        y += std::max(0, (box.height() - block) / 2);
    else if (align & Qt::AlignBottom)
        y += std::max(0, box.height() - block);
    // One ShapedText per line, matched by position, so an unchanged line can reuse its shaping on
    // the next paint.
    if (m_shapedLines.size() != size_t(lines.size()))
        m_shapedLines.resize(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // Lines starting below the box are skipped; one that starts inside it is still drawn, even
        // if partly cut.
        if (y > box.bottom())
            break;
        // A wrapped line keeps the space it broke at; it must not shift a centred line.
        QString drawn = line;
        while (drawn.endsWith(QLatin1Char(' ')))
            drawn.chop(1);
        m_shapedLines[size_t(i)].draw(
            &p, QRectF(box.left(), y, box.width(), lh), int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, drawn);
        y += lh;
    }
}

} // namespace gantrix
