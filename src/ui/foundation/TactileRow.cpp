/*
 * Lays out a padded row whose hover tint fades in and out, and reports left clicks. Entering and
 * leaving set m_hovered at once and send m_hover towards 1 or 0; paintEvent() uses that value as
 * the tint's opacity.
 */
#include "ui/foundation/TactileRow.h"

#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/GantrixTheme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QPainter>

#include <cmath>

namespace gantrix {

TactileRow::TactileRow(const TactileRowStyle &style, bool interactive, QWidget *parent)
    : QWidget(parent)
    , m_interactive(interactive)
    , m_hover(new AnimatedValue(this))
{
    auto *layout = new QHBoxLayout(this);
    const int h = int(std::round(style.horizontalPadding));
    const int v = int(std::round(style.verticalPadding));
    layout->setContentsMargins(h, v, h, v);
    layout->setSpacing(style.spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
}

void TactileRow::setInteractive(bool on)
{
    m_interactive = on;
    // leaveEvent() does nothing on a row that is not interactive, so the hover state is cleared
    // here; otherwise it would still be set when the row is made interactive again.
    if (!on) {
        m_hovered = false;
        m_hover->setImmediately(0);
    }
}

void TactileRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!m_interactive)
        return;
    m_hovered = true;
    m_hover->animateTo(1, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None));
}

void TactileRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_interactive)
        return;
    m_hovered = false;
    m_hover->animateTo(0, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::None));
}

void TactileRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the row and let go outside it does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TactileRow::paintEvent(QPaintEvent *)
{
    if (!m_interactive || m_hover->value() <= 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), GantrixTheme::hoverBg().opacity(m_hover->value()).resolve(this));
}

QBoxLayout *fillWithTactileRow(QWidget *owner, const TactileRowStyle &style, int spacing)
{
    // `owner` must not have a layout yet, as a widget holds only one. Adding the row to this
    // layout makes it a child of `owner`, which then deletes it.
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *tactile = new TactileRow(style, true);
    outer->addWidget(tactile);
    // The cast holds because TactileRow's constructor installs a QHBoxLayout. `spacing` replaces
    // the one from `style`.
    auto *row = static_cast<QBoxLayout *>(tactile->layout());
    row->setSpacing(spacing);
    return row;
}

} // namespace gantrix
