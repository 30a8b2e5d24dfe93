/*
 * Turns drags, double-clicks and accessibility actions into sidebar widths. It never adopts a
 * result by itself: each goes out through m_save, and the width used for later sums changes only
 * when setWidths() is called. A press stores the pointer position, moves publish a temporary
 * width, and the release saves that width once and clears the drag state.
 */
#include "ui/commandcenter/sidebar/SidebarDivider.h"

#include "core/commandcenter/sidebar/SidebarRules.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

#include <cmath>

namespace gantrix {

namespace {

constexpr double minimumDragDistance = 2;

// One element, labelled "Sidebar width", whose value reads "208 points" and which the
// increase and decrease actions adjust.
class DividerAccessible : public QAccessibleWidget
{
public:
    explicit DividerAccessible(SidebarDivider *divider)
        : QAccessibleWidget(divider, QAccessible::Slider, QStringLiteral("Sidebar width"))
    { }

    QString text(QAccessible::Text t) const override
    {
        // SidebarDivider::width() hides QWidget::width(), so this reads the sidebar's width, not
        // the 7 pixels of the strip.
        if (t == QAccessible::Value)
            return SidebarWidth::accessibilityValue(divider()->width());
        if (t == QAccessible::Name)
            return QStringLiteral("Sidebar width");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString &name) override
    {
        if (name == QAccessibleActionInterface::increaseAction())
            divider()->increment();
        else if (name == QAccessibleActionInterface::decreaseAction())
            divider()->decrement();
    }

private:
    SidebarDivider *divider() const { return static_cast<SidebarDivider *>(widget()); }
};

// Qt offers class names to each installed factory; null means "not mine" and lets it go on
// looking. The name must carry the namespace, as the meta-object reports it, and the cast relies
// on that match.
QAccessibleInterface *dividerAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("gantrix::SidebarDivider") && object && object->isWidgetType())
        return new DividerAccessible(static_cast<SidebarDivider *>(object));
    return nullptr;
}

} // namespace

SidebarDivider::SidebarDivider(std::function<void(double)> save, QWidget *parent)
    : QWidget(parent)
    , m_save(std::move(save))
{
    // The static makes the installation happen once per process, however many dividers are built.
    static const bool installed = [] {
        QAccessible::installFactory(dividerAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setCursor(Qt::SizeHorCursor);
    setToolTip(QStringLiteral("Drag to resize the sidebar. Double-click to reset."));
    setAccessibleName(QStringLiteral("Sidebar width"));
    setFixedWidth(stripWidth);
    refreshAccessibleValue();
}

void SidebarDivider::setWidths(double width, double maximum)
{
    // A drag in progress keeps its own origin, so a new width here does not shift it, while a new
    // maximum applies from the next move.
    m_width = width;
    m_maximum = maximum;
    refreshAccessibleValue();
}

void SidebarDivider::refreshAccessibleValue()
{
    setAccessibleDescription(SidebarWidth::accessibilityValue(m_width));
}

void SidebarDivider::setTemporary(std::optional<double> width)
{
    // A release that ends no drag goes from absent to absent and so emits nothing.
    if (m_temporary == width)
        return;
    m_temporary = width;
    emit temporaryChanged(width);
}

void SidebarDivider::increment()
{
    if (m_save)
        m_save(SidebarWidth::incremented(m_width, m_maximum));
}

void SidebarDivider::decrement()
{
    if (m_save)
        m_save(SidebarWidth::decremented(m_width, m_maximum));
}

void SidebarDivider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates are needed because the strip moves with the sidebar's edge, which would
    // shift local ones under a still pointer.
    m_pressAt = event->globalPosition();
    m_dragging = false;
    event->accept();
}

void SidebarDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPointF moved = event->globalPosition() - *m_pressAt;
    // A move of (1, 1) is about 1.41 long and is ignored; (2, 0) starts the drag. After that the
    // threshold no longer applies, so the pointer can return to its start.
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < minimumDragDistance)
        return;
    m_dragging = true;
    // Fixed once per drag, because moved.x() is the whole offset since the press. Adding it to a
    // width that already follows the drag would count it twice.
    if (!m_origin)
        m_origin = m_width;
    setTemporary(SidebarWidth::dragged(*m_origin, moved.x(), m_maximum));
    event->accept();
}

void SidebarDivider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Taken before the state is reset; a plain click yields nothing to save.
    const std::optional<double> committed = m_dragging ? m_temporary : std::nullopt;
    m_pressAt.reset();
    m_dragging = false;
    m_origin.reset();
    // Saving comes first, so listeners hear that the live width is gone only after the new one was
    // handed over.
    if (committed && m_save)
        m_save(*committed);
    setTemporary(std::nullopt);
    event->accept();
}

void SidebarDivider::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Qt sends this event in place of the second press, so m_pressAt stays empty: moving with the
    // button still down starts no drag, and the last release saves nothing.
    if (m_save)
        m_save(SidebarWidth::reset);
    event->accept();
}

} // namespace gantrix
