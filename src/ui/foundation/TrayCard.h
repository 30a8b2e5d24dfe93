#pragma once

#include "ui/foundation/Painting.h"

#include <QWidget>

class QVBoxLayout;

namespace gantrix {

// How a tray card looks: the inner card's corner radius and the padding around its content.
struct TrayCardStyle
{
    double innerRadius = 12;
    double contentPadding = 16;
};

namespace cards {
// A padded card of its own.
inline constexpr TrayCardStyle kPadded{};
// A card whose rows run to the inner card's edges, as the Command Center tabs' cards do.
inline constexpr TrayCardStyle kTab{.innerRadius = 10, .contentPadding = 0};
// The same with the larger corner of the settings forms and the autonomy dial.
inline constexpr TrayCardStyle kForm{.innerRadius = 12, .contentPadding = 0};
} // namespace cards

// The two-layer card: a tinted tray (radius innerRadius + 4, 4-pt margin) holding an
// optional header, the inner surface card with the content, and an optional footer.
class TrayCard : public QWidget
{
    Q_OBJECT
public:
    explicit TrayCard(const TrayCardStyle &style = cards::kPadded, QWidget *parent = nullptr);

    // The layout inside the inner card; add the content's widgets to it.
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    void setContent(QWidget *content);
    void setHeader(QWidget *header);
    void setFooter(QWidget *footer);

    QWidget *innerCard() const { return m_inner; }
    bool hasHeader() const { return m_header != nullptr; }
    bool hasFooter() const { return m_footer != nullptr; }
    double innerRadius() const { return m_innerRadius; }
    // How many times the tray behind the inner card was drawn afresh rather than copied.
    int backgroundRenders() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_innerRadius;
    QVBoxLayout *m_outer;
    QWidget *m_inner;
    QVBoxLayout *m_contentLayout;
    QWidget *m_header = nullptr;
    QWidget *m_footer = nullptr;
    // The tray, the inner card's shadow and the tray's hairline, kept per size, appearance,
    // scale and the inner card's place.
    Paint::LayerCache m_background;
};

} // namespace gantrix
