#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace gantrix {

// The invisible strip on the sidebar's trailing edge that resizes it: a drag shows a live width
// (reported through temporaryChanged) and commits it once, on release; a double-click resets to
// 208; the accessibility adjust actions step by 12.
class SidebarDivider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int stripWidth = 7;

    explicit SidebarDivider(std::function<void(double)> save, QWidget *parent = nullptr);

    // The width the shell gives the sidebar now, and the largest allowed.
    void setWidths(double width, double maximum);
    double width() const { return m_width; }
    double maximum() const { return m_maximum; }
    // The live width of the drag in progress, absent between drags.
    const std::optional<double> &temporary() const { return m_temporary; }

    void increment();
    void decrement();

signals:
    void temporaryChanged(std::optional<double> width);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setTemporary(std::optional<double> width);
    void refreshAccessibleValue();

    std::function<void(double)> m_save;
    double m_width = 208;
    double m_maximum = 320;
    std::optional<double> m_temporary;
    std::optional<double> m_origin; // the width when the drag began
    std::optional<QPointF> m_pressAt; // global position of the press
    bool m_dragging = false;
};

} // namespace gantrix
