#pragma once

#include <QWidget>

namespace gantrix {

// Where the hairline starts: `leadingInset` from the leading edge, so it runs under the
// rows' text and not under their icon column.
struct GroupDividerStyle
{
    double leadingInset = 0;
};

// The divider styles more than one view uses.
namespace dividers {
// Edge to edge.
inline constexpr GroupDividerStyle kFull{};
// Inside a card's padding.
inline constexpr GroupDividerStyle kCardInset{.leadingInset = 14};
// Past the icon column of a form row (settings, onboarding).
inline constexpr GroupDividerStyle kPastFormIcon{.leadingInset = 42};
// Past the logo or icon column of a list row (agents, checkpoints).
inline constexpr GroupDividerStyle kPastRowIcon{.leadingInset = 54};
} // namespace dividers

// The hairline between grouped rows.
class GroupDivider : public QWidget
{
    Q_OBJECT
public:
    explicit GroupDivider(const GroupDividerStyle &style = dividers::kFull, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(0, 1); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_inset;
};

} // namespace gantrix
