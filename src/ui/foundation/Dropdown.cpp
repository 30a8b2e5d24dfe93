/*
 * Draws a drop-down menu as a card in its own frameless window, places it beside an anchor widget
 * and reports the chosen option. A click on the picker makes the controller build a throwaway card
 * to measure, choose a direction, then build the card it shows. The highlight lives in one small
 * state object that mouse moves in the card and arrow keys in the controller both write, and the
 * card repaints when it changes. As the panel takes no focus, keys and outside clicks reach the
 * menu through an application-wide event filter, installed while the menu is open. Closing clears
 * the controller's state first, then tells the picker, then hides or fades the window.
 */
#include "ui/foundation/Dropdown.h"

#include "core/platform/AccessibilitySettings.h"
#include "ui/platform/Appearance.h"
#include "ui/platform/Symbols.h"
#include "ui/platform/WindowCompositing.h"
#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"
#include "core/foundation/VisibleText.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

namespace {
constexpr double kRowHeight = 27;
constexpr double kRowSpacing = 2;
constexpr double kCardPadding = 5;
constexpr double kRowPadding = 9;
constexpr double kPanelMargin = 20;
constexpr TextStyle kTitleText{11.5, QFont::Normal, -0.08};
constexpr TextStyle kSelectedTitleText{11.5, QFont::Medium, -0.08};
constexpr TextStyle kDetailText{11.5, QFont::Normal, 0, false, true};

// The selected title is heavier and so wider. Measuring and painting both have to pick the font
// here, or the selected row would be elided in a card sized for the lighter one.
QFont titleFont(bool selected)
{
    return gantrixFont(selected ? kSelectedTitleText : kTitleText);
}
QFont detailFont()
{
    return gantrixFont(kDetailText);
}
} // namespace

// ---- DropdownKeyboardState

void DropdownKeyboardState::setHighlightedIndex(std::optional<int> index)
{
    // Setting the same index emits nothing, so repeated writes cause no repaint of the card.
    if (index == m_index)
        return;
    m_index = index;
    emit changed();
}

// ---- AffectDropdownMenuCard

AffectDropdownMenuCard::AffectDropdownMenuCard(QList<DropdownOption> options, const QString &selection,
    const DropdownMenuCardStyle &style, DropdownKeyboardState *keyboard, std::function<void(const QString &)> onChoose,
    QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_selection(selection)
    , m_minWidth(style.minWidth)
    , m_upward(style.opensUpward)
    , m_alignment(style.alignment)
    , m_keyboard(keyboard)
    , m_onChoose(std::move(onChoose))
    , m_margin(style.margin)
    , m_appear(new AnimatedValue(this, 0))
{
    // Without tracking, move events would arrive only while a button is held and rows would not
    // highlight under the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Titles and details may be engine text (the pricing catalogue's tools).
    for (DropdownOption &o : m_options) {
        o.title = visibleText(o.title);
        if (o.trailingDetail)
            o.trailingDetail = visibleText(*o.trailingDetail);
    }
    // The card works without a keyboard state: it then shows no highlight and ignores hovering,
    // but a click still chooses.
    if (m_keyboard)
        connect(m_keyboard, &DropdownKeyboardState::changed, this, qOverload<>(&QWidget::update));
}

// Builds a card at rest, with no highlight state and no callback. The appear value is set to 1 and
// marked as done, so showing it starts no animation. It has no parent, so the caller owns it.
AffectDropdownMenuCard *AffectDropdownMenuCard::preview(
    QList<DropdownOption> options, const QString &selection, double menuMinWidth)
{
    auto *card = new AffectDropdownMenuCard(std::move(options), selection, {.minWidth = menuMinWidth}, nullptr, {});
    card->m_appear->setImmediately(1);
    card->m_appeared = true;
    return card;
}

// Adds up the width each row needs, mirroring the positions used in paintEvent; a change to one
// needs the same change in the other. A plain row has 3 parts and so 2 gaps: 18 + title + 14 + 14
// + 16 = title + 62. With an icon and a detail there are 5 parts and 4 gaps: 18 + 16 + title + 14
// + detail + 14 + 32 = title + detail + 94.
double AffectDropdownMenuCard::widestRow() const
{
    double widest = 0;
    const QFontMetricsF detail(detailFont());
    for (const auto &o : m_options) {
        const bool selected = o.value == m_selection;
        double w = 2 * kRowPadding;
        int parts = 0;
        if (o.icon.kind != DropdownLeadingIcon::Kind::none) {
            w += 16;
            ++parts;
        }
        w += QFontMetricsF(titleFont(selected)).horizontalAdvance(o.title);
        w += 14; // the spacer's minimum
        // Counts the title and the spacer.
        parts += 2;
        if (o.trailingDetail) {
            w += detail.horizontalAdvance(*o.trailingDetail);
            ++parts;
        }
        w += 14; // the check mark's frame
        ++parts;
        w += 8 * (parts - 1);
        widest = std::max(widest, w);
    }
    return widest;
}

QSizeF AffectDropdownMenuCard::cardSize() const
{
    // The row width is rounded up, so a fraction of a pixel does not cost the widest title its
    // last letters.
    return dropdownCardSize(int(m_options.size()), std::ceil(widestRow()), m_minWidth);
}

QSize AffectDropdownMenuCard::sizeHint() const
{
    const QSizeF s = cardSize();
    // The widget is larger than the card by the margin on every side, which is the room the
    // shadows are painted in.
    return QSize(int(std::ceil(s.width() + 2 * m_margin)), int(std::ceil(s.height() + 2 * m_margin)));
}

QRectF AffectDropdownMenuCard::rowRect(int index) const
{
    const QSizeF s = cardSize();
    // In widget coordinates, shared by painting and hit testing so that they agree. Rows repeat
    // every 29 units: with a margin of 20, row 0 starts at 25 and row 2 at 83.
    return QRectF(m_margin + kCardPadding, m_margin + kCardPadding + index * (kRowHeight + kRowSpacing),
        s.width() - 2 * kCardPadding, kRowHeight);
}

std::optional<int> AffectDropdownMenuCard::rowAt(QPointF pos) const
{
    // A point in the gap between two rows, in the card's padding or in the shadow margin belongs
    // to no row.
    for (int i = 0; i < m_options.size(); ++i)
        if (rowRect(i).contains(pos))
            return i;
    return std::nullopt;
}

void AffectDropdownMenuCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    // The card grows in on its first showing only; a later hide and show leaves it as it is.
    m_appeared = true;
    if (GantrixMotion::animationsSettled()) {
        m_appear->setImmediately(1);
        return;
    }
    const MotionPreset grow = GantrixMotion::reduceMotion() ? GantrixMotion::reducedFade()
                                                            : MotionPreset::timingCurve(0.23, 1, 0.32, 1, 0.16);
    m_appear->animateTo(1, grow);
}

void AffectDropdownMenuCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_keyboard)
        return;
    const auto row = rowAt(event->position());
    // Moves within one row stop here. A small movement therefore does not take the highlight back
    // after the arrow keys have moved it elsewhere.
    if (row == m_hoverRow)
        return;
    // Leaving a row clears the highlight only if it is still that row's (keys may have moved it).
    if (m_hoverRow && m_keyboard->highlightedIndex() == m_hoverRow)
        m_keyboard->setHighlightedIndex(std::nullopt);
    m_hoverRow = row;
    if (row)
        m_keyboard->setHighlightedIndex(row);
}

void AffectDropdownMenuCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_keyboard && m_hoverRow && m_keyboard->highlightedIndex() == m_hoverRow)
        m_keyboard->setHighlightedIndex(std::nullopt);
    // Forgetting the row makes a return to the same row count as a change, so it is highlighted
    // again.
    m_hoverRow.reset();
}

void AffectDropdownMenuCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedRow = rowAt(event->position());
    update();
}

void AffectDropdownMenuCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A choice needs press and release on the same row, so dragging off a row cancels it. The test
    // on row itself matters: a press and a release that both miss the rows are two empty values
    // and would compare equal. Releasing another button also drops a pending press.
    const auto row = rowAt(event->position());
    const auto pressed = m_pressedRow;
    m_pressedRow.reset();
    update();
    if (event->button() == Qt::LeftButton && row && row == pressed && m_onChoose)
        m_onChoose(m_options.at(*row).value);
}

void AffectDropdownMenuCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF s = cardSize();
    const QRectF card(m_margin, m_margin, s.width(), s.height());

    // Grows from the corner nearest the trigger, from 96 % and transparent.
    const double t = m_appear->value();
    // The corner that stays fixed while the card scales. Moving it to the origin, scaling and
    // moving back leaves it in place: at t = 0 a 200 wide card is drawn 192 wide, and the missing
    // 8 are all on the far side.
    QPointF origin;
    const bool trailing = m_alignment == DropdownHorizontalAlignment::trailing;
    origin.setX(trailing ? card.right() : card.left());
    origin.setY(m_upward ? card.bottom() : card.top());
    const double scale = 0.96 + 0.04 * t;
    p.setOpacity(std::clamp(t, 0.0, 1.0));
    p.translate(origin);
    p.scale(scale, scale);
    p.translate(-origin);

    // Without a margin (the still preview) the shadows would be cut off at the edge.
    if (m_margin > 0) {
        Paint::shadow(&p, card, 10, GantrixTheme::overlayTightShadow().resolve(this), 4, QPointF(0, 2));
        Paint::shadow(&p, card, 10, GantrixTheme::overlayShadow().resolve(this), 16, QPointF(0, 8));
    }
    Paint::fill(&p, Paint::rounded(card, 10), GantrixTheme::overlay().resolve(this));
    Paint::strokeInside(&p, card, 10, GantrixTheme::border().resolve(this), 0.5);

    // The highlight takes precedence over the selected row's tint, so a row that is both gets the
    // hover fill.
    const std::optional<int> highlight = m_keyboard ? m_keyboard->highlightedIndex() : std::nullopt;
    const QFontMetricsF detailFm(detailFont());
    for (int i = 0; i < m_options.size(); ++i) {
        const DropdownOption &o = m_options.at(i);
        const bool selected = o.value == m_selection;
        const QRectF row = rowRect(i);
        if (highlight == i)
            Paint::fill(&p, Paint::rounded(row, 6.5), GantrixTheme::hoverBg().resolve(this));
        else if (selected)
            Paint::fill(&p, Paint::rounded(row, 6.5), GantrixTheme::trayBg().opacity(0.7).resolve(this));

        // Save and restore confine the pressed dimming to this row's content; its background is
        // already drawn and keeps its strength. The 0.7 multiplies the current opacity, so the
        // fade of a card still growing in is kept.
        p.save();
        if (m_pressedRow == i)
            p.setOpacity(p.opacity() * 0.7);
        double x = row.left() + kRowPadding;
        const double cy = row.center().y();
        if (o.icon.kind == DropdownLeadingIcon::Kind::brandLogo) {
            // The logo is 14 wide, inset by 1 in the same 16 wide column that a system symbol
            // fills, so titles line up after either kind.
            paintBrandGlyph(&p, QRectF(x + 1, cy - 7, 14, 14), BrandLogoKind::resolve(o.icon.text), true, false, this);
            x += 16 + 8;
        } else if (o.icon.kind == DropdownLeadingIcon::Kind::systemImage) {
            const DynamicColor &c = selected ? GantrixTheme::ink() : GantrixTheme::muted();
            Symbols::paint(&p, QRectF(x, cy - 8, 16, 16), o.icon.text, c.resolve(this), 11.5);
            x += 16 + 8;
        }
        // The check mark's column is kept free in unselected rows too, which keeps the details
        // aligned from row to row.
        const double checkLeft = row.right() - kRowPadding - 14;
        double detailLeft = checkLeft;
        if (o.trailingDetail) {
            const double dw = detailFm.horizontalAdvance(*o.trailingDetail);
            // Details end 8 before the check column, whatever their length. The extra 1 in the
            // text rectangle below allows for rounding of the measured width.
            detailLeft = checkLeft - 8 - dw;
            p.setFont(detailFont());
            p.setPen((selected ? GantrixTheme::inkSoft() : GantrixTheme::muted()).resolve(this));
            p.drawText(QRectF(detailLeft, row.top(), dw + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                *o.trailingDetail);
        }
        const QFont tf = titleFont(selected);
        p.setFont(tf);
        p.setPen(GantrixTheme::ink().resolve(this));
        // title, 8, a spacer of at least 14, 8, then the detail (or the check mark).
        const double titleRoom = std::max(0.0, detailLeft - 30 - x);
        // A title that does not fit is cut with an ellipsis. In a 200 wide row without icon or
        // detail, x is 9 and the check column starts at 177, leaving 177 - 30 - 9 = 138 for the
        // title.
        p.drawText(QRectF(x, row.top(), titleRoom, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(tf).elidedText(o.title, Qt::ElideRight, titleRoom));
        if (selected)
            Symbols::paint(&p, QRectF(checkLeft, cy - 7, 14, 14), QStringLiteral("checkmark"),
                GantrixTheme::ink().resolve(this), 10.5);
        p.restore();
    }
}

// ---- DropdownFloatingPanel

DropdownFloatingPanel::DropdownFloatingPanel(QWidget *parentWindow, bool translucent)
    : QWidget(
        parentWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_translucent(translucent)
{
    // An opaque panel instead fills its own background and masks its corners in the handlers
    // below.
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // The parent window stays active and keeps the focus while the menu is up, so key events go to
    // its widgets and are caught by the controller's filter.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    // With no layout margins the card sits at the panel's origin, which the position computed in
    // present relies on.
    layout->setContentsMargins(0, 0, 0, 0);
}

void DropdownFloatingPanel::paintEvent(QPaintEvent *)
{
    // Under the card while it grows in, so the opaque window shows no undrawn pixel.
    if (!m_translucent)
        QPainter(this).fillRect(rect(), GantrixTheme::overlay().resolve(this));
}

void DropdownFloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a compositor the X server cuts the corners out, so the card keeps its shape.
    if (!m_translucent)
        setMask(platform::regionForPath(Paint::rounded(QRectF(rect()), kCornerRadius)));
}

// ---- DropdownPanelController

DropdownPanelController::DropdownPanelController(QObject *parent)
    : QObject(parent)
{ }

// Unlike dismiss, this emits no presentedChanged. The filter has to come off the application
// before the controller is gone.
DropdownPanelController::~DropdownPanelController()
{
    teardownMonitors();
    removeFadingPanelNow();
    if (m_panel)
        m_panel->deleteLater();
}

// The factory is called twice and has to return a new card each time: the first is measured and
// deleted here, the second goes to the panel. An anchor that is missing or not visible, or an
// empty factory, leaves the menu closed.
void DropdownPanelController::present(QWidget *anchor, DropdownHorizontalAlignment alignment, int itemCount,
    int initialHighlight, std::function<void(int)> onCommitHighlight, const ContentFactory &content)
{
    // A menu that is already open closes first, so listeners hear false before the true at the
    // end.
    dismiss(false);
    if (!anchor || !anchor->isVisible() || !content)
        return;
    QWidget *window = anchor->window();
    m_parentWindow = window;
    m_anchor = anchor;

    // Placement works in global coordinates, as the panel is a window of its own.
    const QRectF anchorRect(anchor->mapToGlobal(QPointF(0, 0)), QSizeF(anchor->size()));
    QRectF visible = fallbackVisibleArea();
    if (QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen())
        visible = screen->availableGeometry();

    // Shared by the card, which draws the highlight, and eventFilter, which moves it with the
    // arrow keys.
    auto *keyboard = new DropdownKeyboardState(this);
    keyboard->setHighlightedIndex(initialHighlight);
    m_keyboard = keyboard;

    // Measure once opening downward, then build the card for the chosen direction.
    QSizeF cardSize;
    {
        std::unique_ptr<AffectDropdownMenuCard> probe(content(keyboard, false));
        if (!probe)
            return;
        cardSize = probe->cardSize();
    }
    const DropdownPlacement place = placeDropdown(anchorRect, visible, cardSize, alignment);
    // The direction is fixed when a card is constructed and decides the corner it grows from,
    // hence a second card.
    AffectDropdownMenuCard *card = content(keyboard, place.opensUpward);
    if (!card)
        return;

    // A card built without a shadow margin is for a desktop that cannot show translucent windows.
    const double margin = card->margin();
    auto *panel = new DropdownFloatingPanel(window, margin > 0);
    Appearance::setWidgetAppearance(panel, Appearance::isDark(anchor));
    panel->layout()->addWidget(card);
    const QSize fitting = card->sizeHint();
    // The placement is for the card, while the window includes the shadow margin. A card meant for
    // (100, 200) with a margin of 20 gets its window at (80, 180).
    panel->setGeometry(QRect(
        QPoint(int(std::round(place.topLeft.x() - margin)), int(std::round(place.topLeft.y() - margin))), fitting));
    panel->setWindowOpacity(1);
    m_panel = panel;
    m_itemCount = itemCount;
    m_onCommit = std::move(onCommitHighlight);
    panel->show();
    panel->raise();

    qApp->installEventFilter(this);
    // Switching to another application closes the menu. The close is queued so that it runs after
    // the state change has been delivered.
    m_appState = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive)
            QTimer::singleShot(0, this, [this] { dismiss(false); });
    });
    m_monitoring = true;
    emit presentedChanged(true);
}

void DropdownPanelController::teardownMonitors()
{
    // The flag makes repeated calls harmless, and the application object may already be gone at
    // exit.
    if (m_monitoring && qApp)
        qApp->removeEventFilter(this);
    disconnect(m_appState);
    m_monitoring = false;
}

void DropdownPanelController::removeFadingPanelNow()
{
    if (QWidget *fading = m_fading) {
        // Cleared before hiding, so a nested call during the hide finds nothing left to remove.
        m_fading = nullptr;
        fading->hide();
        fading->deleteLater();
    }
}

// May be called with no menu open; it then only drops leftovers and emits nothing. With animation,
// the menu counts as closed at once and the old window merely fades out behind it.
void DropdownPanelController::dismiss(bool animated)
{
    // A panel still fading from an earlier close goes at once rather than lingering unseen.
    removeFadingPanelNow();
    teardownMonitors();
    if (!m_panel) {
        m_onCommit = {};
        return;
    }
    // The panel moves to a local pointer and the members are cleared before the signal, so a
    // listener already finds the controller closed.
    QPointer<DropdownFloatingPanel> panel = m_panel;
    m_panel = nullptr;
    m_parentWindow = nullptr;
    m_anchor = nullptr;
    m_onCommit = {};
    if (m_keyboard) {
        m_keyboard->deleteLater();
        m_keyboard = nullptr;
    }
    emit presentedChanged(false);

    if (!animated || GantrixMotion::animationsSettled()) {
        panel->hide();
        panel->deleteLater();
        return;
    }
    const bool reduce = AccessibilitySettings::reduceMotion();
    // The animation is a child of the panel and goes with it if the panel is deleted early.
    auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
    fade->setDuration(reduce ? 50 : 100);
    fade->setEndValue(0.0);
    fade->setEasingCurve(MotionPreset::easeOut(0.1).easing());
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    m_fading = panel.data();
    // Fires 5 ms after the fade ends, at 105 or 55 ms. By then another close may have put a newer
    // panel in m_fading, so the timer removes only the panel it was started for.
    QTimer::singleShot(reduce ? 55 : 105, this, [this, panel] {
        if (panel && m_fading == panel)
            removeFadingPanelNow();
    });
}

// Sees the events of the whole application while a menu is open. Returning true swallows an event;
// returning false lets it go on to its receiver.
bool DropdownPanelController::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_panel)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Qt hands a mouse event to the native window object before the widget; only the widget's
        // delivery counts. Presses inside the panel are left to the card.
        if (!widget || widget->window() == m_panel)
            return false;
        const auto *me = static_cast<QMouseEvent *>(event);
        if (m_anchor && widget->window() == m_anchor->window()) {
            const QRectF anchorRect(m_anchor->mapToGlobal(QPointF(0, 0)), QSizeF(m_anchor->size()));
            if (anchorRect.contains(me->globalPosition())) {
                // The trigger's own click closes the menu without reopening it.
                dismiss(true);
                return true;
            }
        }
        // A click elsewhere closes the menu and still reaches what was clicked, so no second click
        // is needed.
        dismiss(true);
        return false;
    }
    // Scrolling outside the menu closes it without a fade, as the anchor may scroll away from
    // under it. The wheel event itself goes on.
    case QEvent::Wheel:
        if (widget && widget->window() != m_panel)
            dismiss(false);
        return false;
    case QEvent::KeyPress: {
        // As with the mouse, the delivery to the window object passes through, and the key is
        // handled once, at the widget.
        if (!widget)
            return false;
        const auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const auto highlighted = m_keyboard ? m_keyboard->highlightedIndex() : std::nullopt;
            if (highlighted && m_onCommit) {
                // Called through a copy because the callback usually dismisses the menu, which
                // clears m_onCommit while it would still be running.
                auto commit = m_onCommit;
                commit(*highlighted);
            } else {
                // Enter with nothing highlighted just closes the menu.
                dismiss(true);
            }
            return true;
        }
        case Qt::Key_Escape:
            dismiss(true);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (m_keyboard)
                m_keyboard->setHighlightedIndex(dropdownArrowStep(m_keyboard->highlightedIndex(), m_itemCount,
                    ke->key() == Qt::Key_Down ? DropdownArrow::down : DropdownArrow::up));
            return true;
        default:
            // Other keys go on to the focused widget and leave the menu open.
            return false;
        }
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        // The panel's position was computed once and does not follow the parent window, so moving,
        // resizing, deactivating or hiding that window closes it. The close waits until the event
        // has been handled.
        if (widget && widget == m_parentWindow)
            QTimer::singleShot(0, this, [this] { dismiss(false); });
        return false;
    default:
        return false;
    }
}

// ---- AffectDropdownPicker

AffectDropdownPicker::AffectDropdownPicker(QList<DropdownOption> options, const QString &selection,
    const DropdownPickerStyle &style, std::function<void(const QString &)> onSelect, LabelFactory label,
    QWidget *parent)
    : QuietSecondaryButton(
        QString(), {.controlHeight = style.controlHeight, .cornerRadius = style.cornerRadius}, parent)
    , m_options(std::move(options))
    , m_selection(selection)
    , m_cornerRadius(style.cornerRadius)
    , m_menuMinWidth(style.menuMinWidth)
    , m_alignment(style.alignment)
    , m_onSelect(std::move(onSelect))
    , m_label(std::move(label))
    , m_controller(new DropdownPanelController(this))
{
    rebuildLabel();
    // Mouse and keyboard activation both arrive as clicked.
    connect(this, &QAbstractButton::clicked, this, &AffectDropdownPicker::toggleDropdown);
    connect(m_controller, &DropdownPanelController::presentedChanged, this, [this](bool) {
        // Hidden (its window closing or being destroyed), the label is built again later: a new
        // child added during the window's teardown would join a focus chain being taken apart.
        if (!isVisible()) {
            // Tied to this object, so the queued rebuild is dropped if the picker is destroyed
            // first.
            QTimer::singleShot(0, this, [this] {
                rebuildLabel();
                update();
            });
            return;
        }
        rebuildLabel();
        update();
    });
}

AffectDropdownPicker::~AffectDropdownPicker()
{
    // Closing emits presentedChanged, whose handler uses the picker's members, so it is done while
    // they still exist.
    m_controller->dismiss(false);
}

void AffectDropdownPicker::setOptions(QList<DropdownOption> options)
{
    // An open menu keeps the options it was opened with; the new list appears the next time it
    // opens. The label is not rebuilt here.
    m_options = std::move(options);
}

void AffectDropdownPicker::setSelection(const QString &selection)
{
    m_selection = selection;
    // With the menu closed this stores true, which differs from the real state false, so
    // rebuildLabel does not take its early return.
    m_labelOpen = !m_controller->isPresented(); // force a rebuild
    rebuildLabel();
}

void AffectDropdownPicker::rebuildLabel()
{
    // Does nothing while a label exists for the current open state. Without a label factory no
    // content widget is set.
    const bool open = m_controller->isPresented();
    if (contentWidget() && open == m_labelOpen)
        return;
    m_labelOpen = open;
    if (m_label)
        setContentWidget(m_label(open));
}

void AffectDropdownPicker::toggleDropdown()
{
    // Mouse clicks on the trigger are swallowed by the filter while the menu is open, so this
    // branch serves other activations, such as the space bar.
    if (m_controller->isPresented()) {
        m_controller->dismiss(true);
        return;
    }
    // Copies for the lambdas below: the card, the highlight index and the commit check all refer
    // to the same list even if setOptions is called meanwhile.
    const QList<DropdownOption> options = m_options;
    const QString selection = m_selection;
    const double minWidth = m_menuMinWidth;
    const DropdownHorizontalAlignment alignment = m_alignment;
    QPointer<AffectDropdownPicker> self(this);
    // Mouse choice, by value. The menu is dismissed before the owner is told. The picker does not
    // change m_selection itself; a new selection arrives through setSelection.
    auto choose = [self](const QString &value) {
        if (!self)
            return;
        self->m_controller->dismiss(true);
        if (self->m_onSelect)
            self->m_onSelect(value);
    };
    // Keyboard choice, by index into the copied list; an index outside it is ignored and leaves
    // the menu open.
    auto commit = [self, options](int i) {
        if (!self || i < 0 || i >= options.size())
            return;
        const QString value = options.at(i).value;
        self->m_controller->dismiss(true);
        if (self->m_onSelect)
            self->m_onSelect(value);
    };
    // A margin of 0 also makes the card skip its shadows and present create an opaque panel.
    const double margin = platform::translucentWindowsSupported() ? kPanelMargin : 0;
    m_controller->present(this, alignment, int(options.size()), dropdownInitialHighlight(options, selection), commit,
        [=](DropdownKeyboardState *keyboard, bool upward) {
            const DropdownMenuCardStyle style{
                .minWidth = minWidth, .opensUpward = upward, .alignment = alignment, .margin = margin};
            return new AffectDropdownMenuCard(options, selection, style, keyboard, choose);
        });
}

void AffectDropdownPicker::paintEvent(QPaintEvent *event)
{
    QuietSecondaryButton::paintEvent(event);
    if (!m_controller->isPresented())
        return;
    QPainter p(this);
    // Drawn after the base class so that the stronger border lies over the normal one while the
    // menu is open.
    Paint::strokeInside(&p, QRectF(rect()), m_cornerRadius, GantrixTheme::borderStrong().resolve(this), 0.75);
}

void AffectDropdownPicker::hideEvent(QHideEvent *event)
{
    QuietSecondaryButton::hideEvent(event);
    // A picker that is hidden, for instance by a page change, takes its menu with it at once, as
    // there is no anchor left to fade beside.
    m_controller->dismiss(false);
}

} // namespace gantrix
