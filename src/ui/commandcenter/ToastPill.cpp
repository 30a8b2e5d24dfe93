#include "ui/commandcenter/ToastPill.h"

#include "ui/foundation/GantrixLabel.h"
#include "core/commandcenter/CommandCenterRules.h"
#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace gantrix {

namespace {

constexpr int shadowRoom = 20; // room around the pill for its shadows
constexpr double padX = 13, padY = 8, dot = 6.5, gap = 8, radius = 15, rise = 6;
constexpr double borderWidth = 0.5;
constexpr double tightShadowRadius = 4, shadowRadius = 14;
constexpr QPointF tightShadowOffset{0, 2}, shadowOffset{0, 6};
constexpr double pressedDim = 0.3; // held down, the pill is drawn at 1 - this
constexpr int maxLines = 2;
constexpr TextStyle kToastText{12.5, QFont::Medium, -0.08};

// The pill comes and goes with this curve (a plain fade under Reduce Motion).
MotionPreset toastMotion()
{
    return MotionPreset::easeOut(0.22);
}

// The width the text takes laid out as the label lays it out, widest paragraph first. The
// font's plain advance can fall short of it (the font's tracking), and a line given only that
// much wraps its last word.
double naturalWidth(const QString &text, const QFont &font)
{
    double widest = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(std::numeric_limits<int>::max() / 4);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
    }
    return widest;
}

} // namespace

ToastPill::ToastPill(QWidget *parent)
    : QAbstractButton(parent)
    , m_label(new GantrixLabel(gantrixFont(kToastText), GantrixTheme::ink(), this))
    , m_progress(new AnimatedValue(this))
    , m_press(new AnimatedValue(this))
    , m_maxWidth(CommandCenterMetrics::toastCap)
{
    m_label->setElideMode(Qt::ElideRight);
    m_label->setMaxLines(maxLines);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(QStringLiteral("Click to dismiss"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(m_progress, &AnimatedValue::valueChanged, this, [this] { applyProgress(); });
    // Held down, the whole pill, text and all, goes to 0.7 as a pressed button's label does.
    connect(m_press, &AnimatedValue::valueChanged, this, [this] { applyProgress(); });
    const auto press = [this](double target) {
        m_press->animateTo(target, GantrixMotion::choose(GantrixMotion::press(), GantrixMotion::Reduced::Same));
        applyProgress();
    };
    connect(this, &QAbstractButton::pressed, this, [press] { press(1); });
    connect(this, &QAbstractButton::released, this, [press] { press(0); });
    hide();
}

void ToastPill::setToast(const std::optional<QString> &text, const DynamicColor &accent)
{
    m_accent = accent;
    const bool show = text.has_value();
    if (show) {
        m_text = *text;
        m_label->setText(m_text);
        setAccessibleName(m_text);
    }
    place(m_pane, m_maxWidth);
    update();
    if (show == m_showing)
        return; // a newer toast replaces the shown one in place
    m_showing = show;
    if (show) {
        QWidget::show();
        raise();
    }
    animateTo(show ? 1 : 0);
}

void ToastPill::animateTo(double target)
{
    const auto motion = GantrixMotion::choose(toastMotion(), GantrixMotion::Reduced::Fade);
    m_progress->animateTo(target, motion);
    applyProgress();
}

void ToastPill::applyProgress()
{
    // The text fades with the pill (a graphics effect would not draw in captures).
    m_label->setColor(GantrixTheme::ink().opacity(shownOpacity()));
    const double p = m_progress->value();
    update();
    place(m_pane, m_maxWidth);
    if (!m_showing && p <= 0)
        hide();
}

void ToastPill::place(const QRect &pane, double maxWidth)
{
    m_pane = pane;
    m_maxWidth = maxWidth;
    if (!pane.isValid())
        return;
    const double margin = CommandCenterMetrics::toastMargin;
    const double textRoom = std::max(1.0, maxWidth - 2 * padX - dot - gap);
    const int natural = int(std::ceil(naturalWidth(m_text, m_label->font())));
    const int textWidth = std::min(natural, int(std::floor(textRoom)));
    const int textHeight = m_label->heightForWidth(textWidth);
    const double pillWidth = std::floor(2 * padX + dot + gap + textWidth);
    const double pillHeight = 2 * padY + textHeight;
    // Under Reduce Motion only the opacity changes.
    const double drop = GantrixMotion::reduceMotion() ? 0 : (1 - m_progress->value()) * rise;
    const double right = pane.right() + 1 - margin;
    const double bottom = pane.bottom() + 1 - margin + drop;
    setGeometry(int(std::floor(right - pillWidth)) - shadowRoom, int(std::floor(bottom - pillHeight)) - shadowRoom,
        int(std::ceil(pillWidth)) + 2 * shadowRoom, int(std::ceil(pillHeight)) + 2 * shadowRoom);
    m_label->setGeometry(shadowRoom + int(padX + dot + gap), shadowRoom + int(padY), textWidth, textHeight);
}

double ToastPill::shownOpacity() const
{
    return m_progress->value() * (1 - pressedDim * m_press->value());
}

QRectF ToastPill::pillRect() const
{
    return QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
}

QStringList ToastPill::shownLines() const
{
    return m_label->shownLines(m_label->width());
}

void ToastPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(shownOpacity());
    const QRectF pill = pillRect();
    Paint::shadow(
        &p, pill, radius, GantrixTheme::overlayTightShadow().resolve(this), tightShadowRadius, tightShadowOffset);
    Paint::shadow(&p, pill, radius, GantrixTheme::overlayShadow().resolve(this), shadowRadius, shadowOffset);
    Paint::fill(&p, Paint::rounded(pill, radius), GantrixTheme::overlay().resolve(this));
    Paint::strokeInside(&p, pill, radius, GantrixTheme::border().resolve(this), borderWidth);
    p.setPen(Qt::NoPen);
    p.setBrush(m_accent.resolve(this));
    p.drawEllipse(QRectF(pill.left() + padX, pill.center().y() - dot / 2, dot, dot));
}

} // namespace gantrix
