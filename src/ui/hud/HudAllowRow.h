/*
 * Lays out and paints one checkbox-like row: the labels are child widgets in a layout, while the
 * box is drawn by hand in the left margin that the layout leaves free. The owner pushes text,
 * check state and enabled state in through set(), and a completed click goes back out through the
 * callback. The row never flips its own check state, so a click shows only once the owner calls
 * set() again. Both new text and a resize lead to the same width calculation, which shares the
 * space between the pattern chip and the project text.
 */
#pragma once

#include "ui/hud/HudFrame.h"
#include "core/hud/HudText.h"
#include "ui/platform/Symbols.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <functional>

namespace gantrix::hudview {

// The values depend on each other: leadingPadding must stay wider than boxSize, because no layout
// item reserves room for the painted box and a smaller margin would put it under the first label.
constexpr struct
{
    int rowMinHeight = 24;
    int leadingPadding = 24; // the 16-pt box and its 8-pt gap
    int topPadding = 4; // 1 pt more than the bottom: the text sits 1 pt lower
    int bottomPadding = 3;
    int wordSpacing = 5;
    double chipRadius = 4.5;
    int chipHorizontalPadding = 6;
    int chipVerticalPadding = 1;
    double boxSize = 16;
    double boxNudge = 0.5; // level with the text's middle
    double boxRadius = 5;
    double boxStrokeWidth = 1;
    double pressedScale = 0.92;
    double disabledOpacity = 0.45;
    double checkmarkSize = 9.5;
} kAllowRowMetrics;

constexpr TextStyle kAllowRowText{11.5};
constexpr TextStyle kAllowPatternText{11.5, QFont::Medium, 0, false, true};

// The "Always allow <pattern> in <project>" row: one click target with its box.
class HudAllowRow : public QWidget
{
public:
    // An empty callback is allowed; a click then does nothing beyond the pressed look.
    HudAllowRow(std::function<void()> toggle, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_toggle(std::move(toggle))
    {
        // Repaints the row when the pointer enters or leaves, which the hover edge in paintEvent
        // relies on.
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(kAllowRowMetrics.rowMinHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(
            kAllowRowMetrics.leadingPadding, kAllowRowMetrics.topPadding, 0, kAllowRowMetrics.bottomPadding);
        row->setSpacing(kAllowRowMetrics.wordSpacing);
        m_lead = new GantrixLabel(gantrixFont(kAllowRowText), GantrixTheme::ink(), this);
        m_lead->setText(QStringLiteral("Always allow"));
        m_lead->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_chip = new HudFrame(
            kAllowRowMetrics.chipRadius, GantrixTheme::recessedBg(), GantrixTheme::border(), false, this);
        auto *chipRow = new QHBoxLayout(m_chip);
        chipRow->setContentsMargins(kAllowRowMetrics.chipHorizontalPadding, kAllowRowMetrics.chipVerticalPadding,
            kAllowRowMetrics.chipHorizontalPadding, kAllowRowMetrics.chipVerticalPadding);
        m_pattern = new GantrixLabel(gantrixFont(kAllowPatternText), GantrixTheme::ink(), m_chip);
        m_pattern->setMaxLines(1);
        m_pattern->setElideMode(Qt::ElideMiddle);
        chipRow->addWidget(m_pattern);
        m_project = new GantrixLabel(gantrixFont(kAllowRowText), GantrixTheme::ink(), this);
        m_project->setMaxLines(1);
        m_project->setElideMode(Qt::ElideMiddle);
        row->addWidget(m_lead);
        row->addWidget(m_chip);
        row->addWidget(m_project);
        row->addStretch(1);
        m_row = row;
        for (QWidget *w : {static_cast<QWidget *>(m_lead), static_cast<QWidget *>(m_chip),
                 static_cast<QWidget *>(m_pattern), static_cast<QWidget *>(m_project)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Widths are worked out again only when a text differs, so a call that changes just the check
    // or enabled state costs no more than a repaint.
    void set(const QString &pattern, const QString &project, bool on, bool enabled)
    {
        if (pattern != m_pattern->text() || project != m_projectText) {
            m_pattern->setText(pattern);
            m_projectText = project;
            m_project->setText(QStringLiteral("in ") + project);
            fitWidths();
        }
        m_on = on;
        setEnabled(enabled);
        update();
    }
    bool isOn() const { return m_on; }
    // The widths the chip and the project text were given, for tests.
    int chipWidth() const { return m_chip->width(); }
    int projectWidth() const { return m_project->width(); }
    QString shownPattern() const { return m_pattern->shownText(); }

protected:
    // The labels have fixed widths, so the layout alone would not adapt them to a new row width.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        fitWidths();
    }
    bool event(QEvent *event) override
    {
        // The chip and the project text pass the pointer through to the row; their tooltips show here.
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            QString tip;
            // The labels may be elided in the middle, so the tip gives the full text. Over the box
            // or the lead words it stays empty, which hides a tip still showing.
            if (m_chip->geometry().contains(help->pos()))
                tip = m_pattern->text();
            else if (m_project->geometry().contains(help->pos()))
                tip = m_projectText;
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), plainToolTip(tip), this);
            return true;
        }
        return QWidget::event(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The base handler is not called, so the press stays accepted and the release comes here
        // even if the pointer has left the row.
        if (event->button() == Qt::LeftButton && isEnabled())
            m_pressed = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Dragging off the row before letting go cancels the click.
        const bool click = m_pressed && rect().contains(event->position().toPoint());
        // Cleared before the callback runs, so the row is already unpressed if the callback calls
        // set().
        m_pressed = false;
        update();
        if (click && isEnabled() && m_toggle)
            m_toggle();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double scale = m_pressed ? kAllowRowMetrics.pressedScale : 1.0;
        const double side = kAllowRowMetrics.boxSize;
        // In a row 24 high the box runs from y = (24 - 16) / 2 + 0.5 = 4.5 to 20.5.
        const QRectF box(0, (height() - side) / 2.0 + kAllowRowMetrics.boxNudge, side, side);
        p.save();
        // Scaling happens around the box's centre, so a pressed box shrinks evenly, from 16 to
        // 14.72 a side, instead of sliding towards the origin.
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        if (!isEnabled())
            p.setOpacity(kAllowRowMetrics.disabledOpacity);
        Paint::fill(&p, Paint::rounded(box, kAllowRowMetrics.boxRadius),
            m_on ? GantrixTheme::primary().resolve(this) : GantrixTheme::surface().resolve(this));
        // A checked box keeps its edge colour under the pointer; only an unchecked one reacts to
        // hover.
        const DynamicColor &edge = m_on ? GantrixTheme::primary()
            : underMouse()              ? GantrixTheme::borderStrong()
                                        : GantrixTheme::border();
        Paint::strokeInside(&p, box, kAllowRowMetrics.boxRadius, edge.resolve(this), kAllowRowMetrics.boxStrokeWidth);
        if (m_on)
            Symbols::paint(&p, box, QStringLiteral("checkmark"), GantrixTheme::onPrimary().resolve(this),
                kAllowRowMetrics.checkmarkSize);
        p.restore();
    }

private:
    // The chip gets its width first; the project text gives way first (see allowRowWidths).
    void fitWidths()
    {
        const QMargins margins = m_row->contentsMargins();
        const int spacing = m_row->spacing();
        // Two gaps count: lead to chip and chip to project. With a width of 400 and a lead of 70,
        // 400 - 24 - 0 - 70 - 2 * 5 leaves 296 to share.
        const int available = width() - margins.left() - margins.right() - m_lead->sizeHint().width() - 2 * spacing;
        const QMargins chipPadding = m_chip->layout()->contentsMargins();
        const int chipIdeal = m_pattern->sizeHint().width() + chipPadding.left() + chipPadding.right();
        const HudText::AllowRowWidths widths
            = HudText::allowRowWidths(available, chipIdeal, m_project->sizeHint().width());
        m_chip->setFixedWidth(widths.chip);
        m_project->setFixedWidth(widths.project);
        // The row was laid out for the old widths before this resize reached us.
        m_row->activate();
    }

    std::function<void()> m_toggle;
    GantrixLabel *m_lead;
    HudFrame *m_chip;
    GantrixLabel *m_pattern;
    GantrixLabel *m_project;
    QHBoxLayout *m_row;
    // The project name without the "in " prefix, kept for the comparison in set() and for the
    // tooltip.
    QString m_projectText;
    bool m_on = false;
    bool m_pressed = false;
};

} // namespace gantrix::hudview
