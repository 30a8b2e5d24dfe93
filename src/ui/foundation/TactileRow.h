#pragma once

#include <QWidget>

class QBoxLayout;

namespace gantrix {

class AnimatedValue;

// The padding around a row's content and the spacing of its items.
struct TactileRowStyle
{
    double horizontalPadding = 12;
    double verticalPadding = 8;
    int spacing = 8;
};

// The row styles more than one view uses.
namespace tactilerows {
// A card's list row.
inline constexpr TactileRowStyle kListRow{};
} // namespace tactilerows

// A list row: padding around its content, full width, and (when interactive) the hover
// tint under the pointer. Put the row's widgets in layout().
class TactileRow : public QWidget
{
    Q_OBJECT
public:
    TactileRow(const TactileRowStyle &style, bool interactive, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    void setInteractive(bool on);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_interactive;
    bool m_hovered = false;
    AnimatedValue *m_hover;
};

// An interactive row in `style` that fills `owner` edge to edge; returns the row's layout with
// its items `spacing` apart.
QBoxLayout *fillWithTactileRow(QWidget *owner, const TactileRowStyle &style, int spacing);

} // namespace gantrix
