/*
 * Shows a checkbox row whose box is painted by hand while child labels carry the text. The owner
 * pushes state in through set(), and a completed click only calls the toggle callback. The row
 * does not flip its own check mark, so the box changes only when the owner answers with another
 * set(). The mouse handlers keep a pressed flag that paintEvent() turns into a slightly smaller
 * box.
 */
#pragma once

#include "approval/hud/HudFrame.h"
#include "platform/Symbols.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <functional>

namespace gantrix::hudview {

// The "Always allow <pattern> in <project>" row: one click target with its box.
class HudAllowRow : public QWidget
{
public:
    HudAllowRow(std::function<void()> toggle, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_toggle(std::move(toggle))
    {
        // Hover repaints the row on enter and leave, which paintEvent() needs because it picks the
        // box edge by underMouse().
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(24);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(24, 4, 0, 3); // the 16-pt box and its 8-pt gap; 1 pt lower
        row->setSpacing(5);
        m_lead = new GantrixLabel(systemFont(11.5), GantrixTheme::ink(), this);
        m_lead->setText(QStringLiteral("Always allow"));
        m_lead->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_chip = new HudFrame(4.5, GantrixTheme::recessedBg(), GantrixTheme::border(), false, this);
        auto *chipRow = new QHBoxLayout(m_chip);
        chipRow->setContentsMargins(6, 1, 6, 1);
        m_pattern = new GantrixLabel(monoFont(11.5, QFont::Medium), GantrixTheme::ink(), m_chip);
        m_pattern->setMaxLines(1);
        m_pattern->setElideMode(Qt::ElideMiddle);
        chipRow->addWidget(m_pattern);
        m_chip->setMaximumWidth(205);
        m_project = new GantrixLabel(systemFont(11.5), GantrixTheme::ink(), this);
        m_project->setMaxLines(1);
        m_project->setElideMode(Qt::ElideMiddle);
        m_project->setMinimumWidth(56);
        row->addWidget(m_lead);
        row->addWidget(m_chip, 1);
        row->addWidget(m_project, 0);
        row->addStretch(0);
        // Mouse events pass through the children to the row, so pressing the text works the same
        // as pressing the box.
        for (QWidget *w : {static_cast<QWidget *>(m_lead), static_cast<QWidget *>(m_chip),
                 static_cast<QWidget *>(m_pattern), static_cast<QWidget *>(m_project)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void set(const QString &pattern, const QString &project, bool on, bool enabled)
    {
        m_pattern->setText(pattern);
        m_chip->setToolTip(plainToolTip(pattern));
        m_project->setText(QStringLiteral("in ") + project);
        m_project->setToolTip(plainToolTip(project));
        const QFontMetricsF fm(m_pattern->font());
        m_chip->setMinimumWidth(std::min(205, int(std::ceil(fm.horizontalAdvance(QStringLiteral("…")))) + 40));
        // Text width plus 12 for the chip's side margins and 1 spare, capped at 205: a pattern
        // measuring 100.2 gives 101 + 13 = 114, one measuring 300 gives 205.
        m_chip->setMaximumWidth(std::min(205, int(std::ceil(fm.horizontalAdvance(pattern))) + 13));
        m_on = on;
        setEnabled(enabled);
        update();
    }
    bool isOn() const { return m_on; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && isEnabled())
            m_pressed = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Dragging out of the row before letting go cancels the click. The flag has to be read
        // here, before the next line clears it.
        const bool click = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        update();
        // Called last, after the pressed state is reset, so the callback may call set() on this
        // row. Enabled is tested again because the row can be disabled between press and release.
        if (click && isEnabled() && m_toggle)
            m_toggle();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double scale = m_pressed ? 0.92 : 1.0;
        // The extra 0.5 lines the box up with the text: margins of 4 above and 3 below also put
        // the labels' centre half a unit below the middle. At height 24 the box starts at 4.5.
        const QRectF box(0, (height() - 16) / 2.0 + 0.5, 16, 16);
        p.save();
        // Scaling about the box's centre keeps it in place while it shrinks to 14.72; without the
        // two translations it would slide towards the row's top left corner.
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        if (!isEnabled())
            p.setOpacity(0.45);
        Paint::fill(&p, Paint::rounded(box, 5),
            m_on ? GantrixTheme::primary().resolve(this) : GantrixTheme::surface().resolve(this));
        // A checked box keeps the primary edge under the mouse; only an unchecked one reacts to
        // hovering.
        const DynamicColor &edge = m_on ? GantrixTheme::primary()
            : underMouse()              ? GantrixTheme::borderStrong()
                                        : GantrixTheme::border();
        Paint::strokeInside(&p, box, 5, edge.resolve(this), 1);
        if (m_on)
            Symbols::paint(&p, box, QStringLiteral("checkmark"), GantrixTheme::onPrimary().resolve(this), 9.5);
        p.restore();
    }

private:
    std::function<void()> m_toggle;
    GantrixLabel *m_lead;
    HudFrame *m_chip;
    GantrixLabel *m_pattern;
    GantrixLabel *m_project;
    bool m_on = false;
    bool m_pressed = false;
};

} // namespace gantrix::hudview
