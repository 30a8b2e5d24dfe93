#pragma once

#include <optional>

#include <QPoint>
#include <QWidget>

namespace gantrix {

class AnimatedValue;
class ApprovalHUDModel;
class ApprovalHUDView;

// The floating approval panel: a frameless, stay-on-top tool window with a transparent margin
// that holds the card's shadow. Where windows are not composited it is opaque and cut to the
// card's rounded shape (the margin and any room below the card are not part of the window), so
// its size and place stay the same either way. It takes the HUD's keys wherever focus is inside
// it and can be dragged by its background.
class ApprovalHUDPanel : public QWidget
{
public:
    static constexpr int kShadowPadding = 28;
    static constexpr double kCornerRadius = 18;

    ApprovalHUDPanel(ApprovalHUDModel &model, QWidget *parent = nullptr);
    ApprovalHUDView *view() const { return m_view; }
    // The size the content asks for, margins included.
    QSize fittingSize() const;
    // Whether the window is translucent (shadow, rounded corners) or the opaque, masked card.
    bool isTranslucent() const { return m_translucent; }
    // Where the card rests in the panel (the card moves from it while it enters or shakes).
    QRect cardRect() const;

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeView();
    void positionView();
    void applyCompositing();
    void updateMask();

    ApprovalHUDModel &m_model;
    ApprovalHUDView *m_view;
    AnimatedValue *m_entrance; // 0 before the card appeared, 1 once it has
    bool m_translucent = true;
    // Where a left press on the background landed, until it turns into a move or is released.
    std::optional<QPoint> m_pressPos;
    int m_viewHeight = 0; // the card's measured height
    // What the mask or input region was last cut for.
    QRect m_maskedCard;
    bool m_maskedTranslucent = false;
    WId m_maskedWindow = 0;
};

} // namespace gantrix
