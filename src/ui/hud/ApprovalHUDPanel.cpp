#include "ui/hud/ApprovalHUDPanel.h"

#include "core/hud/ApprovalHUDModel.h"
#include "ui/hud/ApprovalHUDView.h"
#include "core/hud/HudPlacement.h"
#include "ui/platform/WindowCompositing.h"
#include "ui/foundation/AnimatedValue.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QWindow>

#include <cmath>

namespace gantrix {

namespace {

constexpr struct
{
    int initialHeight = 380; // until the card is first measured
    double entranceRise = 6; // how much higher the card starts while it fades in
    double trayRadius = 18;
    double wideShadowBlur = 24;
    QPointF wideShadowOffset{0, 10};
    double tightShadowBlur = 5;
    QPointF tightShadowOffset{0, 2};
} kMetrics;

void invalidateTree(QLayout *layout)
{
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *inner = layout->itemAt(i)->layout())
            invalidateTree(inner);
}

} // namespace

ApprovalHUDPanel::ApprovalHUDPanel(ApprovalHUDModel &model, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
    , m_model(model)
    , m_view(new ApprovalHUDView(model, this))
    , m_entrance(new AnimatedValue(
          this, model.options().skipEntranceAnimation || GantrixMotion::animationsSettled() ? 1.0 : 0.0))
{
    connect(m_entrance, &AnimatedValue::valueChanged, this, [this] {
        positionView();
        update();
    });
    m_translucent = platform::translucentWindowsSupported();
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Approval"));
    resize(HudPlacement::kMinimumWidth, kMetrics.initialHeight);
    // The countdown's ticks only move the card (a shake) and repaint; the card is measured again
    // only when its height can have changed.
    connect(m_view, &ApprovalHUDView::shapeChanged, this, &ApprovalHUDPanel::placeView);
    connect(&m_model, &ApprovalHUDModel::changed, this, [this] {
        positionView();
        update();
    });
    placeView();
}

QSize ApprovalHUDPanel::fittingSize() const
{
    // Texts and heights change while the panel is hidden, where nested layouts keep stale measures.
    for (QWidget *child : m_view->findChildren<QWidget *>()) {
        child->updateGeometry();
        if (child->layout())
            invalidateTree(child->layout());
    }
    QLayout *layout = m_view->layout();
    invalidateTree(layout);
    layout->activate();
    const int viewHeight = layout->hasHeightForWidth() ? layout->totalHeightForWidth(ApprovalHUDView::kTrayWidth)
                                                       : layout->totalSizeHint().height();
    return {ApprovalHUDView::kTrayWidth + 2 * kShadowPadding, viewHeight + 2 * kShadowPadding};
}

void ApprovalHUDPanel::placeView()
{
    m_view->refresh();
    const QSize fit = fittingSize();
    m_viewHeight = fit.height() - 2 * kShadowPadding;
    // The card grows downward inside the panel; the panel grows when the card outgrows it.
    if (fit.height() > height())
        resize(width(), fit.height());
    positionView();
}

void ApprovalHUDPanel::positionView()
{
    // The card enters from 6 pt higher (not under Reduce Motion) while it fades in.
    const double entrance = m_entrance->value();
    const int rise = m_model.options().reduceMotion ? 0 : int(std::lround(kMetrics.entranceRise * (1 - entrance)));
    m_view->setGeometry(
        kShadowPadding + m_model.shakeOffset(), kShadowPadding - rise, ApprovalHUDView::kTrayWidth, m_viewHeight);
    if (entrance >= 1) {
        m_view->setGraphicsEffect(nullptr);
    } else {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_view->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_view);
            m_view->setGraphicsEffect(effect);
        }
        effect->setOpacity(entrance);
    }
    m_view->layout()->activate();
    updateMask();
}

QRect ApprovalHUDPanel::cardRect() const
{
    return {kShadowPadding, kShadowPadding, ApprovalHUDView::kTrayWidth, m_view->height()};
}

void ApprovalHUDPanel::applyCompositing()
{
    const bool translucent = platform::translucentWindowsSupported();
    if (translucent == m_translucent)
        return;
    // The window's visual (with or without alpha) is chosen when it is created.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    m_translucent = translucent;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    placeView();
}

void ApprovalHUDPanel::setVisible(bool visible)
{
    // A compositor may have started or stopped since the panel was last shown.
    if (visible && !isVisible())
        applyCompositing();
    QWidget::setVisible(visible);
}

void ApprovalHUDPanel::updateMask()
{
    const QRect card = cardRect();
    if (card == m_maskedCard && m_maskedTranslucent == m_translucent && m_maskedWindow == internalWinId())
        return;
    m_maskedCard = card;
    m_maskedTranslucent = m_translucent;
    m_maskedWindow = internalWinId();
    const QRegion cardRegion = platform::regionForPath(Paint::rounded(QRectF(card), kCornerRadius));
    if (m_translucent) {
        // The shadow margin and the room below a short card are drawn but must not take the
        // pointer: clicks there belong to the tray icon and the windows beneath.
        clearMask();
        platform::setInputRegion(this, cardRegion);
        return;
    }
    // Without a compositor the window system cuts the card out, rounded corners and all: a
    // transparent pixel there would show black.
    setMask(cardRegion);
}

void ApprovalHUDPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window created anew (a compositor came or went) has no input region yet.
    updateMask();
    if (m_entrance->target() < 1)
        m_entrance->animateTo(1, GantrixMotion::choose(GantrixMotion::snappySpring(), GantrixMotion::Reduced::Fade));
}

void ApprovalHUDPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeView();
}

void ApprovalHUDPanel::paintEvent(QPaintEvent *)
{
    if (!m_view->isVisible() && m_translucent)
        return;
    QPainter p(this);
    if (!m_translucent) {
        // Under the card while it fades in or shakes, so no pixel of the window is left undrawn.
        p.fillRect(cardRect(), GantrixTheme::trayBg().resolve(this));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tray = QRectF(m_view->geometry());
    Paint::shadow(&p, tray, kMetrics.trayRadius, GantrixTheme::overlayShadow().resolve(this), kMetrics.wideShadowBlur,
        kMetrics.wideShadowOffset);
    Paint::shadow(&p, tray, kMetrics.trayRadius, GantrixTheme::overlayTightShadow().resolve(this),
        kMetrics.tightShadowBlur, kMetrics.tightShadowOffset);
}

void ApprovalHUDPanel::keyPressEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat() && m_view->handleKey(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void ApprovalHUDPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void ApprovalHUDPanel::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging the panel's background moves it. The move starts only once the pointer has really
    // travelled: a window manager's move grabs the pointer and keyboard, so a plain click would
    // otherwise swallow the next Esc and shift the panel on the next motion.
    if ((event->buttons() & Qt::LeftButton) && m_pressPos && windowHandle()
        && (event->position().toPoint() - *m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressPos.reset();
        windowHandle()->startSystemMove();
    }
    QWidget::mouseMoveEvent(event);
}

void ApprovalHUDPanel::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressPos.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace gantrix
