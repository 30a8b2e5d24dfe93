#pragma once

#include "ui/platform/DynamicColor.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/ShapedText.h"

#include <QLabel>
#include <QStringList>

#include <optional>
#include <vector>

namespace gantrix {

// The one label of every view: plain text (outside text is never read as markup, and cannot
// reorder itself or hide characters) in a text style or a given font, its colour resolved at paint time so it follows
// the window's appearance.
//
// One line by default: at its natural width, or squeezed and elided (setElideMode), or first
// shrunk towards a minimum scale. With word wrap (setWordWrap, or setMaxLines other than 1)
// it wraps at spaces and, where a token does not fit, anywhere, so no text is cut off unseen;
// the last allowed line is elided at its end.
class GantrixLabel : public QLabel
{
    Q_OBJECT
public:
    explicit GantrixLabel(const QString &text, GantrixType style, std::optional<DynamicColor> color = std::nullopt,
        QWidget *parent = nullptr);
    explicit GantrixLabel(GantrixType style = GantrixType::body, QWidget *parent = nullptr);
    // A label in a font of its own (controls that ask for a size and weight, not a style).
    GantrixLabel(const QFont &font, const DynamicColor &color, QWidget *parent = nullptr);
    // A label in a view's own text style (one it names in its metrics).
    GantrixLabel(const QString &text, const TextStyle &style, const DynamicColor &color, QWidget *parent = nullptr);

    // The text as shown: invisible and reordering characters made visible (visibleText, line
    // breaks kept), so a view can hand it engine text as it came. It stands in for
    // QLabel::setText, which must not be called on the base class.
    void setText(const QString &text);

    void setStyle(GantrixType style);
    GantrixType style() const { return m_style; }
    void setColor(std::optional<DynamicColor> color);
    DynamicColor color() const;

    // Middle or tail elision instead of clipping; Qt::ElideNone keeps the natural width.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elide; }
    // Wrapped lines at most (0: no limit); 1 is a single line.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    // A single line may shrink to this fraction of its size before it is elided.
    void setMinimumScale(double scale);

    // The text as drawn at the current width (one line), and the lines as drawn at `width`.
    QString shownText() const;
    QStringList shownLines(int width) const;
    // How wide the drawn text is when the label is `width` wide: an elided line is narrower
    // than its box, and a row that follows it closes the gap (TextRowLayout).
    int drawnWidth(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool wraps() const;
    int lineHeight() const;
    QFont fittedFont(int width) const;
    QString elidedLine(int width) const;
    // The single line at `width`: its font, text and drawn width, measured once per text, font,
    // width and fitting rule (a paint and the row's layout ask for it again and again).
    struct FittedLine
    {
        QFont font;
        QString text;
        double advance = 0;
    };
    const FittedLine &fittedLine(int width) const;
    double naturalAdvance() const;
    const QStringList &wrappedLines(int width) const;
    QSize margins() const;

    GantrixType m_style;
    std::optional<DynamicColor> m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    int m_maxLines = 1;
    double m_minimumScale = 1.0;

    // The wrapped layout of the last width asked for: a paint, a height query and a resize at
    // one width lay the text out once.
    mutable QString m_layoutText;
    mutable QFont m_layoutFont;
    mutable int m_layoutWidth = -1;
    mutable QStringList m_layoutLines;
    // The single line of the last width asked for, and what it was measured for.
    mutable FittedLine m_line;
    mutable QString m_lineText;
    mutable QFont m_lineFont;
    mutable int m_lineWidth = -1;
    mutable Qt::TextElideMode m_lineElide = Qt::ElideNone;
    mutable double m_lineScale = 1.0;
    // The size hint (without margins) for the text, font and wrapping it was computed for.
    mutable QString m_hintText;
    mutable QFont m_hintFont;
    mutable bool m_hintWraps = false;
    mutable int m_hintMaxLines = -1;
    mutable QSize m_hint;
    // The text's advance on one line in the label's own font: the size hint, the fitted line and
    // the minimum all need it for a new text, and each measure shapes it again.
    mutable QString m_advanceText;
    mutable QFont m_advanceFont;
    mutable double m_advance = 0;
    // The drawn line, or each drawn wrapped line, shaped once while it stays the same.
    ShapedText m_shaped;
    std::vector<ShapedText> m_shapedLines;
};

} // namespace gantrix
