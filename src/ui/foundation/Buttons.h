#pragma once

#include "ui/platform/DynamicColor.h"

#include <QAbstractButton>

#include <optional>

class QHBoxLayout;

namespace gantrix {

class AnimatedValue;
class GantrixLabel;
class Keycap;
class SymbolLabel;

// Shared base of the faced buttons: a row of content (optional leading symbol, text,
// optional keycap, or a caller's own widget) with hover and press feedback.
class FacedButton : public QAbstractButton
{
    Q_OBJECT
public:
    void setSymbol(const QString &name);
    void setKeycap(const QString &label);
    // QAbstractButton::setText is not virtual: this one also redraws the label row.
    void setText(const QString &text);
    // Replaces the symbol/text/keycap row by the caller's widget (it gets no mouse events).
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_custom; }

    bool isHovered() const { return m_hovered; }
    double hoverProgress() const;
    double pressProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    FacedButton(const QString &text, QWidget *parent);
    void configure(double controlHeight, double leading, double trailing, bool fullWidth, bool iconOnly);
    virtual DynamicColor labelColor() const = 0;
    virtual bool isPrimary() const { return false; }

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void refreshLabel();

    double m_controlHeight = 25;
    bool m_iconOnly = false;

private:
    void syncPressed();

    QHBoxLayout *m_row;
    SymbolLabel *m_symbol = nullptr;
    GantrixLabel *m_label;
    Keycap *m_keycap = nullptr;
    QWidget *m_custom = nullptr;
    AnimatedValue *m_hover;
    AnimatedValue *m_press;
    bool m_hovered = false;
};

// The settings of the beveled primary button.
struct BeveledPrimaryButtonStyle
{
    double controlHeight = 25;
    double cornerRadius = 7;
    bool fullWidth = false;
    std::optional<double> leadingPadding = std::nullopt;
    std::optional<double> trailingPadding = std::nullopt;
};

// The one primary action of a panel: a beveled face that inverts between light and dark.
class BeveledPrimaryButton : public FacedButton
{
    Q_OBJECT
public:
    explicit BeveledPrimaryButton(const QString &text, BeveledPrimaryButtonStyle style = {}, QWidget *parent = nullptr);
    void setButtonStyle(BeveledPrimaryButtonStyle style);
    BeveledPrimaryButtonStyle buttonStyle() const { return m_style; }

protected:
    void paintEvent(QPaintEvent *event) override;
    DynamicColor labelColor() const override;
    bool isPrimary() const override { return true; }

private:
    BeveledPrimaryButtonStyle m_style;
};

// The settings of the quiet secondary button.
struct QuietSecondaryButtonStyle
{
    bool destructive = false;
    bool ghost = false;
    double controlHeight = 25;
    double cornerRadius = 7;
    bool fullWidth = false;
    std::optional<double> leadingPadding = std::nullopt;
    std::optional<double> trailingPadding = std::nullopt;
    bool iconOnly = false;
};

// The named button styles views share; a view's own variant derives from one of them.
namespace buttons {
// A panel's or card's action: 25 tall, radius 7.
inline constexpr BeveledPrimaryButtonStyle kPrimary{};
inline constexpr QuietSecondaryButtonStyle kQuiet{};
inline constexpr QuietSecondaryButtonStyle kQuietDestructive{.destructive = true};
// An icon-only action beside a panel's buttons.
inline constexpr QuietSecondaryButtonStyle kQuietIcon{.iconOnly = true};
// In a list row or a card header: 24 tall, radius 6.
inline constexpr QuietSecondaryButtonStyle kQuietRow{.controlHeight = 24, .cornerRadius = 6};
inline constexpr QuietSecondaryButtonStyle kQuietRowGhost{.ghost = true, .controlHeight = 24, .cornerRadius = 6};
// A list row's delete button: a destructive ghost icon.
inline constexpr QuietSecondaryButtonStyle kQuietRowDelete{
    .destructive = true, .ghost = true, .controlHeight = 24, .cornerRadius = 6, .iconOnly = true};
// Beside a form's fields and a row's text: 26 tall, radius 6.
inline constexpr QuietSecondaryButtonStyle kQuietTall{.controlHeight = 26, .cornerRadius = 6};
inline constexpr BeveledPrimaryButtonStyle kPrimaryTall{.controlHeight = 26, .cornerRadius = 6};
// The call to action of an empty list: 26 tall, radius 7.
inline constexpr QuietSecondaryButtonStyle kQuietEmptyState{.controlHeight = 26, .cornerRadius = 7};
} // namespace buttons

// Every other text or icon button: a surface face with a hairline border; destructive,
// ghost and icon-only variants.
class QuietSecondaryButton : public FacedButton
{
    Q_OBJECT
public:
    explicit QuietSecondaryButton(const QString &text, QuietSecondaryButtonStyle style = {}, QWidget *parent = nullptr);
    void setButtonStyle(QuietSecondaryButtonStyle style);
    QuietSecondaryButtonStyle buttonStyle() const { return m_style; }

    // The face and border for a state; pressed wins over hover for the face.
    static DynamicColor fillColor(const QuietSecondaryButtonStyle &style, bool pressed, bool hovered);
    static DynamicColor strokeColor(const QuietSecondaryButtonStyle &style, bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    DynamicColor labelColor() const override;

private:
    QuietSecondaryButtonStyle m_style;
};

// No face at all: whatever the button draws dims to 70 % while pressed. Subclasses paint
// their own look and multiply by pressOpacity().
class TactilePressButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TactilePressButton(QWidget *parent = nullptr);
    double pressOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    AnimatedValue *m_press;
};

} // namespace gantrix
