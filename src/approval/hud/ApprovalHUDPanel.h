#pragma once

#include <QWidget>

namespace gantrix {

class AnimatedValue;
class ApprovalHUDModel;
class ApprovalHUDView;

// The floating approval panel: a frameless, stay-on-top tool window with a transparent margin
// that holds the card's shadow. It takes the HUD's keys wherever focus is inside it and can
// be dragged by its background.
class ApprovalHUDPanel : public QWidget
{
public:
    static constexpr int kShadowPadding = 28;

    ApprovalHUDPanel(ApprovalHUDModel &model, QWidget *parent = nullptr);
    ApprovalHUDView *view() const { return m_view; }
    // The size the content asks for, margins included.
    QSize fittingSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeView();

    ApprovalHUDModel &m_model;
    ApprovalHUDView *m_view;
    AnimatedValue *m_entrance; // 0 before the card appeared, 1 once it has
};

} // namespace gantrix
