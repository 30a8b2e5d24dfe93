#include "ui/foundation/GantrixType.h"

#include "platform/Fonts.h"
#include "ui/foundation/GantrixTheme.h"

#include <QPainter>
#include <QTextDocument>

namespace gantrix {

GantrixTypeSpec typeSpec(GantrixType style)
{
    switch (style) {
    case GantrixType::pageTitle:
        return {19, QFont::DemiBold, false, -0.35, false};
    case GantrixType::heroMetric:
        return {17, QFont::DemiBold, false, -0.2, true};
    case GantrixType::panelTitle:
        return {13, QFont::DemiBold, false, -0.15, false};
    case GantrixType::cardTitle:
        return {12.5, QFont::DemiBold, false, -0.15, false};
    case GantrixType::body:
        return {12, QFont::Normal, false, 0, false};
    case GantrixType::bodyMedium:
        return {12, QFont::Medium, false, 0, false};
    case GantrixType::detail:
        return {11, QFont::Normal, false, 0, false};
    case GantrixType::badge:
        return {10.5, QFont::Medium, false, 0, true};
    case GantrixType::keycap:
        return {10.5, QFont::Medium, false, 0, true};
    case GantrixType::mono:
        return {11.5, QFont::Normal, true, 0, true};
    case GantrixType::monoSmall:
        return {11, QFont::Normal, true, 0, true};
    }
    return {12, QFont::Normal, false, 0, false};
}

QFont gantrixFont(GantrixType style)
{
    const GantrixTypeSpec s = typeSpec(style);
    if (s.monospacedDesign)
        return Fonts::make(Fonts::monoFamily(), s.size, s.weight, s.tracking);
    return systemFont(s.size, s.weight, s.tracking, s.monospacedDigits);
}

const DynamicColor &defaultColor(GantrixType style)
{
    return style == GantrixType::detail ? GantrixTheme::muted() : GantrixTheme::ink();
}

QFont systemFont(double size, QFont::Weight weight, double tracking, bool monospacedDigits)
{
    return Fonts::make(monospacedDigits ? Fonts::tabularFamily() : Fonts::textFamily(), size, weight, tracking);
}

QFont monoFont(double size, QFont::Weight weight)
{
    return Fonts::make(Fonts::monoFamily(), size, weight);
}

double gantrixContentWidth(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("gantrixContentWidth");
        if (v.isValid())
            return v.toDouble();
    }
    return 760;
}

void setGantrixContentWidth(QWidget *widget, double width)
{
    if (widget)
        widget->setProperty("gantrixContentWidth", width);
}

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

void GantrixLabel::setStyle(GantrixType style)
{
    m_style = style;
    setFont(gantrixFont(style));
    update();
}

void GantrixLabel::setColor(std::optional<DynamicColor> color)
{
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
    updateGeometry();
    update();
}

QSize GantrixLabel::sizeHint() const
{
    return QLabel::sizeHint();
}

QSize GantrixLabel::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    const QSize s = QLabel::minimumSizeHint();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, s.height());
}

void GantrixLabel::paintEvent(QPaintEvent *event)
{
    const QColor c = color().resolve(this);
    if (m_elide == Qt::ElideNone || wordWrap()) {
        // QLabel reads the palette; keep it on the resolved colour without a repaint loop.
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
    p.setFont(font());
    p.setPen(c);
    const QRect r = contentsRect();
    p.drawText(r, int(alignment()) | Qt::TextSingleLine, fontMetrics().elidedText(text(), m_elide, r.width()));
}

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<qt>") + escaped + QLatin1String("</qt>");
}

} // namespace gantrix
