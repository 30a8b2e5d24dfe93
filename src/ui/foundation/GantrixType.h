#pragma once

#include "platform/DynamicColor.h"

#include <QFont>
#include <QLabel>

#include <optional>

namespace gantrix {

// The named text styles. gantrixFont(style) gives the font with its tracking (and a
// tabular-digit family where the style asks for monospaced digits); defaultColor(style)
// the colour a label takes when none is given (muted for detail, ink for the rest).
enum class GantrixType {
    pageTitle,
    heroMetric,
    panelTitle,
    cardTitle,
    body,
    bodyMedium,
    detail,
    badge,
    keycap,
    mono,
    monoSmall
};

struct GantrixTypeSpec
{
    double size; // points
    QFont::Weight weight;
    bool monospacedDesign; // JetBrains Mono
    double tracking; // points
    bool monospacedDigits;
};

GantrixTypeSpec typeSpec(GantrixType style);
QFont gantrixFont(GantrixType style);
const DynamicColor &defaultColor(GantrixType style);

// Fonts the controls ask for by size and weight ("system font 11.5 pt medium"): Inter, or
// the tabular family when `monospacedDigits`; `mono` is the monospaced design.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal, double tracking = 0, bool monospacedDigits = false);
QFont monoFont(double size, QFont::Weight weight = QFont::Normal);

// The content column's width the Command Center shell hands its tabs: set on an ancestor,
// read by any widget below it; 760 when no ancestor set it.
double gantrixContentWidth(const QWidget *widget);
void setGantrixContentWidth(QWidget *widget, double width);

// A plain-text label in one text style whose colour is resolved at paint time, so it
// follows the window's appearance. Outside text is safe in it: it never renders HTML.
class GantrixLabel : public QLabel
{
    Q_OBJECT
public:
    explicit GantrixLabel(const QString &text, GantrixType style, std::optional<DynamicColor> color = std::nullopt,
        QWidget *parent = nullptr);
    explicit GantrixLabel(GantrixType style = GantrixType::body, QWidget *parent = nullptr);

    void setStyle(GantrixType style);
    GantrixType style() const { return m_style; }
    void setColor(std::optional<DynamicColor> color);
    DynamicColor color() const;
    // Middle or tail elision on one line instead of clipping.
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GantrixType m_style;
    std::optional<DynamicColor> m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
};

// A tooltip that shows outside `text` verbatim: Qt takes a tooltip that looks like markup as rich
// text, so such text is escaped (line breaks kept); plain text is left as it is.
QString plainToolTip(const QString &text);

} // namespace gantrix
