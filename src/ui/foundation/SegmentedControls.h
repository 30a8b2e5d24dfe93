#pragma once

#include "core/engine/PolicyRecords.h"
#include "ui/foundation/ShapedText.h"
#include "ui/platform/DynamicColor.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace gantrix {

class AnimatedValue;

// How a segmented picker looks: its tray, segments, pill and (for the mode picker) dots.
struct SegmentedStyle
{
    double trayPadding = 2.5;
    double spacing = 2;
    double trayRadius = 8.5;
    double pillRadius = 6;
    double segmentHeight = 25;
    double horizontalPadding = 10;
    double fontSize = 11.5;
    bool equalWidth = false;
    bool dots = false; // mode dots before the labels
    double dotSize = 5.5;
    double dotSpacing = 5;
    double pillShadowBlur = 1.5;
    double pillShadowY = 0.75;
};

namespace segmented {
// The tray picker: segments 25 tall, labels padded 10.
inline constexpr SegmentedStyle kTray{};
// A tab's sub-tabs, and the same with tighter segments for a narrow tab.
inline constexpr SegmentedStyle kSubTabs = [] {
    SegmentedStyle s = kTray;
    s.horizontalPadding = 14;
    return s;
}();
inline constexpr SegmentedStyle kSubTabsNarrow = [] {
    SegmentedStyle s = kTray;
    s.horizontalPadding = 8;
    return s;
}();
// A filter or a setting's choice in a row: 24 tall.
inline constexpr SegmentedStyle kCompact = [] {
    SegmentedStyle s = kTray;
    s.segmentHeight = 24;
    return s;
}();
// The protection-mode picker: equal segments, each with its mode's dot; compact in the popover.
inline constexpr SegmentedStyle kMode = [] {
    SegmentedStyle s;
    s.trayPadding = 3;
    s.spacing = 3;
    s.trayRadius = 9;
    s.segmentHeight = 28;
    s.horizontalPadding = 6;
    s.equalWidth = true;
    s.dots = true;
    return s;
}();
inline constexpr SegmentedStyle kModeCompact = [] {
    SegmentedStyle s = kMode;
    s.segmentHeight = 24;
    s.horizontalPadding = 4;
    s.fontSize = 11;
    s.dotSpacing = 4;
    return s;
}();
} // namespace segmented

// The shared body of the segmented pickers: a tray, one segment per option, a raised pill
// behind the selected one that slides to a new selection, and a hover fill. It never keeps
// the selection: it reports clicks and draws what the host passes back.
class SegmentedTray : public QWidget
{
    Q_OBJECT
public:
    int segmentCount() const { return int(m_labels.size()); }
    std::optional<int> selectedIndex() const { return m_selected; }
    std::optional<int> hoveredIndex() const { return m_hovered; }
    // The segment rectangles, in the control's coordinates.
    QList<QRectF> segmentRects() const;
    double horizontalPadding() const { return m_m.horizontalPadding; }
    // Narrow layouts tighten the segments without rebuilding the control.
    void setHorizontalPadding(double padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void segmentClicked(int index);

protected:
    explicit SegmentedTray(const SegmentedStyle &style, QWidget *parent);
    void setSegments(const QStringList &labels, const QList<std::optional<DynamicColor>> &dots);
    void setSelectedIndex(std::optional<int> index);

    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double labelWidth(int i) const;
    std::optional<int> indexAt(QPointF pos) const;
    void setHovered(std::optional<int> index);
    void placePill(bool animated);

    SegmentedStyle m_m;
    QStringList m_labels;
    // Each label's advance in the semibold font, for the labels above.
    mutable QList<double> m_labelWidths;
    QList<std::optional<DynamicColor>> m_dots;
    std::optional<int> m_selected;
    std::optional<int> m_hovered;
    std::optional<int> m_pressed;
    AnimatedValue *m_pillX;
    AnimatedValue *m_pillW;
    AnimatedValue *m_pillOpacity;
    AnimatedValue *m_hoverFade;
    bool m_pillPlaced = false;
    // Each segment's label, shaped while it stays the same.
    std::vector<ShapedText> m_shaped;
};

// One option of a tray segmented control: its value (also its identity) and its label.
struct TraySegmentedOption
{
    QString value;
    QString label;
};

// Picks one value from a short list of labelled options (a time window, a sub-tab).
class TraySegmentedControl : public SegmentedTray
{
    Q_OBJECT
public:
    TraySegmentedControl(QList<TraySegmentedOption> options, const QString &selection, const SegmentedStyle &style,
        std::function<void(const QString &)> onSelect = {}, QWidget *parent = nullptr);

    void setSelection(const QString &value);
    QString selection() const { return m_selection; }
    void setOptions(QList<TraySegmentedOption> options);

signals:
    // Every click, the selected segment's included.
    void selected(const QString &value);

private:
    QList<TraySegmentedOption> m_options;
    QString m_selection;
    std::function<void(const QString &)> m_onSelect;
};

// Picks one of the four protection modes, each segment with a dot in the mode's tone.
class ModeSegmentedControl : public SegmentedTray
{
    Q_OBJECT
public:
    // `style`: segmented::kMode, or kModeCompact.
    ModeSegmentedControl(ProtectionMode selected, const SegmentedStyle &style,
        std::function<void(ProtectionMode)> onSelect = {}, QWidget *parent = nullptr);

    void setSelected(ProtectionMode mode);
    ProtectionMode selectedMode() const { return m_selectedMode; }

signals:
    void modeSelected(ProtectionMode mode);

private:
    ProtectionMode m_selectedMode;
    std::function<void(ProtectionMode)> m_onSelect;
};

} // namespace gantrix
