#pragma once

#include "ui/foundation/Buttons.h"
#include "core/foundation/DropdownRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace gantrix {

class AnimatedValue;

// The highlighted row, shared by the mouse (hover) and the keyboard (arrows).
class DropdownKeyboardState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    std::optional<int> highlightedIndex() const { return m_index; }
    void setHighlightedIndex(std::optional<int> index);

signals:
    void changed();

private:
    std::optional<int> m_index;
};

// How a menu card is laid out and where it grows from.
struct DropdownMenuCardStyle
{
    double minWidth = 0;
    bool opensUpward = false;
    DropdownHorizontalAlignment alignment = DropdownHorizontalAlignment::trailing;
    // Room around the card for its shadows (0 in an opaque panel).
    double margin = 0;
};

// The menu card: rows with an optional icon, a title, an optional trailing detail and a
// check mark on the selected row.
class AffectDropdownMenuCard : public QWidget
{
    Q_OBJECT
public:
    AffectDropdownMenuCard(QList<DropdownOption> options, const QString &selection, const DropdownMenuCardStyle &style,
        DropdownKeyboardState *keyboard, std::function<void(const QString &)> onChoose, QWidget *parent = nullptr);

    // The card alone for still images: full scale and opacity, no highlight.
    static AffectDropdownMenuCard *preview(
        QList<DropdownOption> options, const QString &selection, double menuMinWidth);

    QSizeF cardSize() const;
    // The room around the card for its shadows (0 for an opaque panel).
    double margin() const { return m_margin; }
    QRectF rowRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::optional<int> rowAt(QPointF pos) const;
    double widestRow() const;

    QList<DropdownOption> m_options;
    QString m_selection;
    double m_minWidth;
    bool m_upward;
    DropdownHorizontalAlignment m_alignment;
    QPointer<DropdownKeyboardState> m_keyboard;
    std::function<void(const QString &)> m_onChoose;
    double m_margin;
    AnimatedValue *m_appear;
    std::optional<int> m_pressedRow;
    std::optional<int> m_hoverRow;
    bool m_appeared = false;
};

// The borderless tool window the card floats in, over the trigger's window; it never
// takes focus, so keys stay with the parent and reach the menu through the controller.
// Translucent, it holds the card with its shadow margin; opaque (windows not composited), it is
// the card's own size, filled with the card's colour and cut to its rounded shape.
class DropdownFloatingPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 10;

    explicit DropdownFloatingPanel(QWidget *parentWindow, bool translucent = true);
    bool isTranslucent() const { return m_translucent; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_translucent;
};

// Presents and dismisses one menu: measures the card, places it (placeDropdown), shows it
// in a floating panel, and watches clicks, scrolls, keys and the parent window while open.
class DropdownPanelController : public QObject
{
    Q_OBJECT
public:
    using ContentFactory = std::function<AffectDropdownMenuCard *(DropdownKeyboardState *, bool opensUpward)>;

    explicit DropdownPanelController(QObject *parent = nullptr);
    ~DropdownPanelController() override;

    bool isPresented() const { return m_panel != nullptr; }
    DropdownFloatingPanel *panel() const { return m_panel; }
    DropdownKeyboardState *keyboardState() const { return m_keyboard; }
    // The panel fading out after an animated dismissal, until it is removed.
    QWidget *fadingPanel() const { return m_fading; }

    void present(QWidget *anchor, DropdownHorizontalAlignment alignment, int itemCount, int initialHighlight,
        std::function<void(int)> onCommitHighlight, const ContentFactory &content);
    void dismiss(bool animated);

    // The visible screen area used when no screen answers.
    static QRectF fallbackVisibleArea() { return QRectF(0, 0, 1440, 900); }

signals:
    void presentedChanged(bool presented);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void teardownMonitors();
    void removeFadingPanelNow();

    QPointer<DropdownFloatingPanel> m_panel;
    QPointer<QWidget> m_parentWindow;
    QPointer<QWidget> m_anchor;
    QPointer<DropdownKeyboardState> m_keyboard;
    QPointer<QWidget> m_fading;
    int m_itemCount = 0;
    std::function<void(int)> m_onCommit;
    bool m_monitoring = false;
    QMetaObject::Connection m_appState;
};

// How a pop-up picker looks: its button, the least width of its menu and the side the menu
// lines up with.
struct DropdownPickerStyle
{
    double controlHeight = 25;
    double cornerRadius = 7;
    double menuMinWidth = 200;
    DropdownHorizontalAlignment alignment = DropdownHorizontalAlignment::leading;
};

namespace dropdowns {
inline constexpr DropdownPickerStyle kPicker{};
} // namespace dropdowns

// The app's own pop-up picker: a quiet button whose label the caller builds (told whether
// the menu is open), opening the menu card in a floating panel.
class AffectDropdownPicker : public QuietSecondaryButton
{
    Q_OBJECT
public:
    using LabelFactory = std::function<QWidget *(bool open)>;

    AffectDropdownPicker(QList<DropdownOption> options, const QString &selection, const DropdownPickerStyle &style,
        std::function<void(const QString &)> onSelect, LabelFactory label, QWidget *parent = nullptr);
    ~AffectDropdownPicker() override;

    void setOptions(QList<DropdownOption> options);
    void setSelection(const QString &selection);
    QString selection() const { return m_selection; }
    DropdownPanelController *controller() const { return m_controller; }
    void toggleDropdown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildLabel();

    QList<DropdownOption> m_options;
    QString m_selection;
    double m_cornerRadius;
    double m_menuMinWidth;
    DropdownHorizontalAlignment m_alignment;
    std::function<void(const QString &)> m_onSelect;
    LabelFactory m_label;
    DropdownPanelController *m_controller;
    bool m_labelOpen = false;
};

} // namespace gantrix
