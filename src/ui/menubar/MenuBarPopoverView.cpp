/*
 * Builds the menu bar popover and keeps it in step with AppState. The constructor creates the
 * sections from top to bottom, connects the controls to the store and the store's signals to the
 * sync methods, then runs a first sync. Data flows one way: a click asks the store for a change or
 * opens the command center, and the widgets are updated from what the store publishes. The toast
 * floats above the column and is placed by hand, and the view paints its own background.
 */
#include "ui/menubar/MenuBarPopoverView.h"

#include "core/store/AppState.h"
#include "core/menubar/PopoverActions.h"
#include "ui/menubar/PopoverFigureCell.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/Keycap.h"
#include "ui/menubar/PopoverRows.h"
#include "core/menubar/PopoverRules.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/menubar/PopoverToast.h"
#include "ui/menubar/TrayActivity.h"
#include "core/foundation/ActivityRules.h"
#include "ui/foundation/ApertureEmblem.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixToolTip.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "core/foundation/ModePresentation.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/TrayCard.h"
#include "ui/foundation/WaitingControl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace gantrix {

namespace {

// "Open corvantix" takes the footer's spare width.
constexpr BeveledPrimaryButtonStyle kOpenButton{.fullWidth = true};

constexpr int columnPadding = 12;
constexpr int sectionSpacing = 9;
constexpr int toastInset = 14;
constexpr int toastLift = 50;
constexpr int ruleWidth = 1; // between two key figures
constexpr int ruleHeight = 28;
constexpr double ruleLineWidth = 0.5;
constexpr int dividerHeight = 1; // above the activity strip
constexpr double dividerInset = 10; // from both sides
constexpr GroupDividerStyle kRowDivider{.leadingInset = 38}; // between the switch rows, past their icons
constexpr int headerEmblemGap = 10;
constexpr int headerTitleSpacing = 1; // between the name and the status line
constexpr int headerBadgeGap = 6; // the least room before the mode badge
constexpr int figuresVerticalPadding = 8;
constexpr int footerButtonSpacing = 8;
constexpr double materialOpacity = 0.92; // of the window colour standing in for the popover material
constexpr double frameStrokeWidth = 0.5;

constexpr TextStyle kSubtitleText{11.5};
constexpr ApertureEmblemStyle kEmblem{.size = 24};

// Wall-clock time since the epoch in seconds, keeping the milliseconds as a fraction: 1500 ms
// becomes 1.5. syncStatus passes it on as the present moment for relative times.
double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The thin rule between two key figures.
class VerticalRule : public QWidget
{
public:
    explicit VerticalRule(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(ruleWidth, ruleHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The line takes the left half of the widget's width, 0.5 of 1; the widget is wider so
        // that the layout can work in whole units.
        p.fillRect(QRectF(0, 0, ruleLineWidth, ruleHeight), GantrixTheme::borderSubtle().resolve(this));
    }
};

// The divider above the activity strip, inset from both sides.
class InsetDivider : public QWidget
{
public:
    explicit InsetDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(dividerHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The inset is taken off both ends: in a card 300 wide the line runs from 10 to 290. The
        // widget itself spans the full width, so the layout needs no margins for it.
        p.fillRect(
            QRectF(dividerInset, 0, width() - 2 * dividerInset, dividerHeight), GantrixTheme::border().resolve(this));
    }
};

// Makes an empty card without inner margins or spacing, so that rows and dividers can reach its
// edges and meet without gaps; the contents bring their own padding. The parent owns the card.
TrayCard *popoverCard(QWidget *parent)
{
    auto *card = new TrayCard(cards::kTab, parent);
    card->contentLayout()->setContentsMargins(0, 0, 0, 0);
    card->contentLayout()->setSpacing(0);
    return card;
}

} // namespace

// The order matters: the build methods assign the row and control members that the connections
// below use, and the sync methods write to nearly all of them, so building comes first, then
// connecting, then the first sync.
MenuBarPopoverView::MenuBarPopoverView(AppState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("menuBarPopover"));
    setFixedWidth(columnWidth);
    setAccessibleName(QStringLiteral("corvantix"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    column->setSpacing(sectionSpacing);
    column->addWidget(buildHeader());

    // Active is a starting value; the sync at the end of the constructor selects the mode from the
    // store's policy.
    m_modeSwitch = new ModeSegmentedControl(ProtectionMode::active, segmented::kModeCompact, {}, this);
    m_modeSwitch->setObjectName(QStringLiteral("modeSwitch"));
    column->addWidget(m_modeSwitch);

    column->addWidget(buildFiguresCard());
    column->addWidget(buildQuickActionsCard());
    column->addWidget(buildAttentionCard());
    column->addWidget(buildFooter());

    // Not added to the column, so showing a toast does not push the sections about. placeToast
    // positions it over them instead.
    m_toast = new PopoverToast(this);
    m_toast->setObjectName(QStringLiteral("toast"));

    // The popover never filters: choosing the mode in force is sent as well.
    connect(m_modeSwitch, &ModeSegmentedControl::modeSelected, this,
        [this](ProtectionMode mode) { m_state->setMode(mode); });
    // The request goes to the store, and syncStatus sets the switch from the policy again, so the
    // policy decides what is shown in the end.
    connect(m_scrubberRow->switchControl(), &PopoverSwitch::flipRequested, this,
        [this](bool on) { m_state->updateToggle(PolicyFlag::secretRedaction, on); });
    connect(m_destructiveRow->switchControl(), &PopoverSwitch::flipRequested, this,
        [this](bool on) { m_state->updateToggle(PolicyFlag::promptDestructive, on); });
    connect(m_activity, &QAbstractButton::clicked, this, [this] { openOn(CommandTab::Overview); });
    connect(m_agentsRow, &QAbstractButton::clicked, this, [this] { openOn(CommandTab::Agents); });
    connect(m_rewindRow, &QAbstractButton::clicked, this, [this] { openOn(CommandTab::Rewind); });
    connect(m_attentionRow, &QAbstractButton::clicked, this, [this] { openOn(CommandTab::Vault); });
    // The click clears the toast in the store, not in the widget; the view follows through
    // syncToast.
    connect(m_toast, &QAbstractButton::clicked, this, [this] { m_state->dismissToast(); });

    // Only what the popover shows; the store publishes many other fields.
    connect(m_state, &AppState::statusChanged, this, &MenuBarPopoverView::sync);
    // syncHeader is enough here, as neither syncStatus nor syncToast reads the pending approval.
    connect(m_state, &AppState::activeApprovalChanged, this, &MenuBarPopoverView::syncHeader);
    // Availability changes the header's tone and text, and also decides whether syncStatus shows
    // the figures as unknown, so both parts run.
    connect(m_state, &AppState::statusUnavailableChanged, this, [this] {
        syncHeader();
        syncStatus();
    });
    // The activity strip carries the window's label, which syncStatus reads from the store.
    connect(m_state, &AppState::selectedWindowChanged, this, &MenuBarPopoverView::syncStatus);
    // Text and accent have separate signals but one handler that reads both, so their order does
    // not matter; a change of both just runs it twice.
    connect(m_state, &AppState::toastTextChanged, this, &MenuBarPopoverView::syncToast);
    connect(m_state, &AppState::toastAccentChanged, this, &MenuBarPopoverView::syncToast);
    connect(m_state, &AppState::policyChangesInFlightChanged, this,
        [this] { showWaiting(m_modeSwitch, modeSwitchingText(m_state->modeChangeInFlight())); });
    // The signal reports changes, so a mode change already in flight when the view is built has to
    // be picked up here.
    showWaiting(m_modeSwitch, modeSwitchingText(m_state->modeChangeInFlight()));
    sync();
}

// Builds the emblem, the name over the status line, and the mode badge. The accent, badge and
// subtitle are starting values that syncHeader replaces. The title column has the only stretch, so
// it takes the spare width and pushes the badge to the right edge.
QWidget *MenuBarPopoverView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(headerEmblemGap);

    m_emblem = new ApertureEmblem(kEmblem, toneColors(SoftTone::success).dot, false, header);
    row->addWidget(m_emblem, 0, Qt::AlignVCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(headerTitleSpacing);
    auto *title = new GantrixLabel(gantrixFont(GantrixType::panelTitle), defaultColor(GantrixType::panelTitle), header);
    title->setText(QStringLiteral("corvantix"));
    m_subtitle = new GantrixLabel(gantrixFont(kSubtitleText), GantrixTheme::muted(), header);
    m_subtitle->setObjectName(QStringLiteral("statusSubtitle"));
    m_subtitle->setElideMode(Qt::ElideRight);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    // The row's own spacing already counts towards the gap, so only a shortfall is added. Here 6 -
    // 10 is negative, so 0 is added and the badge keeps the row's 10; a headerBadgeGap of 15 would
    // add 5.
    row->addSpacing(headerBadgeGap - row->spacing() > 0 ? headerBadgeGap - row->spacing() : 0);

    m_modeBadge = new SoftBadge(QStringLiteral("Active"), SoftTone::success, badges::kSmallDot, header);
    m_modeBadge->setObjectName(QStringLiteral("modeBadge"));
    m_modeBadge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_modeBadge, 0, Qt::AlignVCenter);
    return header;
}

QWidget *MenuBarPopoverView::buildFiguresCard()
{
    auto *card = popoverCard(this);
    card->setObjectName(QStringLiteral("figuresCard"));
    auto *cells = new QWidget(card);
    auto *row = new QHBoxLayout(cells);
    row->setContentsMargins(0, figuresVerticalPadding, 0, figuresVerticalPadding);
    row->setSpacing(0);
    // A rule goes before each cell but the first, which gives two rules for three cells. The equal
    // stretch keeps the columns the same width whatever their text. syncStatus uses the same count
    // and order.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            row->addWidget(new VerticalRule(cells), 0, Qt::AlignVCenter);
        m_cells[i] = new PopoverFigureCell(cells);
        m_cells[i]->setObjectName(QStringLiteral("figure%1").arg(i));
        row->addWidget(m_cells[i], 1);
    }
    card->contentLayout()->addWidget(cells);
    // Kept in a member because it is hidden together with the strip; otherwise a line would remain
    // under the figures with nothing below it.
    m_activityDivider = new InsetDivider(card);
    card->contentLayout()->addWidget(m_activityDivider);
    m_activity = new TrayActivity(card);
    card->contentLayout()->addWidget(m_activity);
    return card;
}

// Builds two switch rows and two navigation rows in one card. The order of the addWidget calls
// sets the order on screen. The two dividers made in place always show, while the one above the
// rewind row is a member so that it can be hidden with that row.
QWidget *MenuBarPopoverView::buildQuickActionsCard()
{
    auto *card = popoverCard(this);
    card->setObjectName(QStringLiteral("quickActionsCard"));
    auto *content = card->contentLayout();
    m_scrubberRow = new PopoverSwitchRow(QStringLiteral("eye.slash"), QStringLiteral("Secret Scrubber"), false, card);
    m_scrubberRow->switchControl()->setObjectName(QStringLiteral("secretScrubberSwitch"));
    m_destructiveRow = new PopoverSwitchRow(
        QStringLiteral("hand.raised"), QStringLiteral("Approve Destructive Commands"), true, card);
    m_destructiveRow->switchControl()->setObjectName(QStringLiteral("destructiveSwitch"));
    m_agentsRow = new PopoverAgentsRow(card);
    m_rewindDivider = new GroupDivider(kRowDivider, card);
    m_rewindRow = new PopoverRewindRow(card);

    content->addWidget(m_scrubberRow);
    content->addWidget(new GroupDivider(kRowDivider, card));
    content->addWidget(m_destructiveRow);
    content->addWidget(new GroupDivider(kRowDivider, card));
    content->addWidget(m_agentsRow);
    content->addWidget(m_rewindDivider);
    content->addWidget(m_rewindRow);
    return card;
}

// The card is a member as well as its row: syncStatus hides the whole card when no event needs
// attention, and the column then closes the gap, since a layout leaves out hidden widgets.
QWidget *MenuBarPopoverView::buildAttentionCard()
{
    m_attentionCard = popoverCard(this);
    m_attentionCard->setObjectName(QStringLiteral("attentionCard"));
    m_attentionRow = new PopoverAttentionRow(m_attentionCard);
    m_attentionCard->contentLayout()->addWidget(m_attentionRow);
    return m_attentionCard;
}

// Builds the footer buttons and connects them here, since they are local and the constructor has
// no pointers to them. Open takes the spare width; the others keep their own size.
QWidget *MenuBarPopoverView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(footerButtonSpacing);

    auto *open = new BeveledPrimaryButton(QStringLiteral("Open corvantix"), kOpenButton, footer);
    open->setObjectName(QStringLiteral("openButton"));
    row->addWidget(open, 1);

    auto *testHud = new QuietSecondaryButton(QStringLiteral("Test HUD"), buttons::kQuiet, footer);
    testHud->setObjectName(QStringLiteral("testHudButton"));
    testHud->setToolTip(QStringLiteral("Preview the floating firewall approval HUD"));
    row->addWidget(testHud);

    auto *settings = new QuietSecondaryButton(QString(), buttons::kQuietIcon, footer);
    settings->setObjectName(QStringLiteral("settingsButton"));
    settings->setSymbol(QStringLiteral("gearshape"));
    settings->setAccessibleName(QStringLiteral("Settings"));
    settings->setToolTip(QStringLiteral("Open corvantix Settings (%1)").arg(shortcutText(settingsShortcut())));
    row->addWidget(settings);

    auto *quit = new QuietSecondaryButton(QString(), buttons::kQuietIcon, footer);
    quit->setObjectName(QStringLiteral("quitButton"));
    quit->setSymbol(QStringLiteral("power"));
    quit->setAccessibleName(QStringLiteral("Quit corvantix"));
    quit->setToolTip(QStringLiteral("Quit corvantix"));
    row->addWidget(quit);

    // Opens the command center without naming a tab, unlike the rows and the settings button,
    // which go through openOn.
    connect(open, &QAbstractButton::clicked, this, [this] {
        menubar::openCommandCenter(*m_state);
        emit dismissRequested();
    });
    // Emits no dismissRequested, unlike the other footer buttons, so this click does not itself
    // ask for the popover to close.
    connect(testHud, &QAbstractButton::clicked, this,
        [this] { m_state->simulateThreat(menubar::testHudCommand, menubar::testHudClient); });
    connect(settings, &QAbstractButton::clicked, this, [this] { openOn(CommandTab::Settings); });
    connect(quit, &QAbstractButton::clicked, this, [this] {
        // The popover is asked to close first; the queued call then runs from the event loop, once
        // this handler has returned.
        emit dismissRequested();
        // After this click has been handled: quitting runs the application's terminate steps.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });
    return footer;
}

// Shared by the navigation rows, the activity strip and the settings button. The store is told the
// tab first, and then the popover's owner is asked to close it through the signal; the view does
// not hide itself.
void MenuBarPopoverView::openOn(CommandTab tab)
{
    menubar::openCommandCenterOn(*m_state, tab);
    emit dismissRequested();
}

// Brings the whole view up to date. The parts read the store afresh and do not depend on each
// other, so signals with a narrower effect can call one part alone.
void MenuBarPopoverView::sync()
{
    syncHeader();
    syncStatus();
    syncToast();
}

// Two facts compete for the header's colour. The emblem puts a waiting approval first, while the
// badge puts an unavailable status first: with both true, the emblem pulses in the warning colour
// and the badge shows danger. With neither, both take the tone of the policy's mode.
void MenuBarPopoverView::syncHeader()
{
    const PolicyConfig policy = m_state->policy();
    const bool approvalWaiting = m_state->activeApproval().has_value();
    const bool unavailable = m_state->statusUnavailable();
    const SoftTone tone = unavailable ? SoftTone::danger : modeTone(policy.mode);
    m_emblem->setAccent(approvalWaiting ? toneColors(SoftTone::warning).dot : toneColors(tone).dot);
    m_emblem->setPulsing(approvalWaiting);
    if (unavailable) {
        // The last argument tells whether an earlier status is still held, which separates a
        // failure after some data from one before any.
        const menubar::UnavailableHeader header
            = menubar::unavailableHeader(approvalWaiting, m_state->statusFailure(), m_state->status().has_value());
        m_subtitle->setText(header.subtitle);
        m_subtitle->setToolTip(plainToolTip(header.toolTip));
    } else {
        m_subtitle->setText(
            menubar::statusSubtitle(approvalWaiting, m_state->connectedAgentCount(), m_state->detectedAgentCount()));
        // Clears the text left by an earlier failure, which would otherwise still appear on hover
        // after recovery.
        m_subtitle->setToolTip(QString());
    }
    // While the status is unavailable the badge does not name the mode; the switch below still
    // shows the one from the policy.
    m_modeBadge->setText(unavailable ? menubar::unavailableBadgeText : modeLabel(policy.mode));
    m_modeBadge->setTone(tone);

    // The switch shows the store's mode; it moves only when a refresh publishes a new policy.
    m_modeSwitch->setSelected(policy.mode);
}

// Fills everything below the header from one reading of the store. There are three cases: with a
// status, its data is shown, even if a later refresh failed; with none and a failure, figures and
// agents read as unknown; with none and no failure, as before the first answer, the figures come
// from default totals. Optional sections are hidden when they have nothing to show.
void MenuBarPopoverView::syncStatus()
{
    const auto &status = m_state->status();
    const PolicyConfig policy = m_state->policy();
    const qint64 connected = m_state->connectedAgentCount();
    const qint64 detected = m_state->detectedAgentCount();

    // Key figures and the activity strip.
    // Failed before ever answering: the figures and the agents read as unknown, not as zeros.
    const bool unanswered = !status && m_state->statusUnavailable();
    const MeasuredTotals totals = status ? status->snapshot.totals : MeasuredTotals{};
    const auto cells = unanswered
        ? menubar::unansweredFigureCells()
        : menubar::figureCells(totals.estTokensSaved, totals.secretsRedacted, totals.threatsBlocked);
    // Both sources of cells must supply at least three entries, in the order in which
    // buildFiguresCard placed the cells.
    for (int i = 0; i < 3; ++i)
        m_cells[i]->setCell(cells[i]);
    m_activityDivider->setVisible(status.has_value());
    m_activity->setVisible(status.has_value());
    // The strip is hidden without a status, so it may keep its old data until one arrives.
    if (status)
        m_activity->setData(activityPoints(*status), totals.commands, m_state->windowLabel());

    // Guard switches.
    m_scrubberRow->switchControl()->setOn(policy.secretRedaction);
    m_destructiveRow->switchControl()->setOn(policy.promptDestructive);

    // Agents and the latest checkpoint.
    QStringList configured;
    // Collects the ids of configured agents in the status's order; the list stays empty without a
    // status. The two counts passed beside it come from the store, not from this list.
    if (status) {
        for (const AgentDetail &agent : status->agentDetails)
            if (agent.configured)
                configured << agent.id;
    }
    m_agentsRow->setAgents(configured, connected, detected, unanswered);
    const bool hasCheckpoint = status && !status->checkpoints.isEmpty();
    // Divider and row change together, so no line is left at the bottom of the card.
    m_rewindDivider->setVisible(hasCheckpoint);
    m_rewindRow->setVisible(hasCheckpoint);
    if (hasCheckpoint) {
        // The first entry is taken as the latest, so this relies on the list being ordered newest
        // first. The hasCheckpoint test above guarantees that there is one.
        const CheckpointRecord &latest = status->checkpoints.first();
        // The age is worked out at this moment and the view has no timer, so the text stays as it
        // is until the next sync.
        m_rewindRow->setCheckpoint(latest.project, latest.cmd, menubar::relativeTimeOfMs(latest.ts, nowSeconds()));
    }

    // The event that needs attention.
    const qsizetype attention = status ? menubar::attentionIndex(status->audit) : -1;
    m_attentionCard->setVisible(attention >= 0);
    if (attention >= 0) {
        const AuditEvent &event = status->audit[attention];
        // The result is dereferenced just below, so this relies on attentionIndex choosing events
        // for which attentionAction has a value. Keep the two in step when adding an action.
        const auto action = menubar::attentionAction(event.action);
        m_attentionRow->setEvent(event.client, event.commandPreview,
            menubar::attentionSubtitle(action->label, event.client, event.ts, nowSeconds()),
            GantrixTheme::toneForAction(event.action));
    }
}

// The text is set before placing, so that the toast is positioned with its new content.
void MenuBarPopoverView::syncToast()
{
    m_toast->setToast(m_state->toastText(), toastAccentColor(m_state->toastAccent()));
    placeToast();
}

// Works from the view's current rect, so it has to run again after a resize. raise keeps the toast
// above the cards, which are its siblings and could otherwise cover it.
void MenuBarPopoverView::placeToast()
{
    m_toast->place(rect(), toastInset, toastLift);
    m_toast->raise();
}

void MenuBarPopoverView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each opening asks for a silent, unforced refresh; the store skips it while one is in flight.
    if (!event->spontaneous())
        m_state->refresh(true, false);
}

void MenuBarPopoverView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the toast, so it has to be moved by hand when the view changes size.
    placeToast();
}

void MenuBarPopoverView::setRoundedBackground(bool rounded)
{
    // Setting the same value again costs no repaint.
    if (rounded == m_roundedBackground)
        return;
    m_roundedBackground = rounded;
    update();
}

// Draws one of two backgrounds under the child widgets. The rounded one paints nothing beyond its
// corners and lets a little show through, so it needs a window with transparency; the other covers
// the full rect with solid colour. Both end with the same border inside the rounded shape.
void MenuBarPopoverView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_roundedBackground) {
        // What shows through stands in for the platform's popover material.
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        Paint::fill(&p, Paint::rounded(frame, roundedCornerRadius),
            GantrixTheme::windowBg().opacity(materialOpacity).resolve(this));
        Paint::strokeInside(&p, frame, roundedCornerRadius, GantrixTheme::border().resolve(this), frameStrokeWidth);
        return;
    }
    // An opaque window (no compositor): the window colour the platform uses when transparency is
    // reduced, in the same rounded shape (the window is cut to it).
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    // Fills the corners too: in an opaque window, pixels left unpainted would not show what is
    // behind it.
    p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    Paint::strokeInside(&p, frame, roundedCornerRadius, GantrixTheme::border().resolve(this), frameStrokeWidth);
}

} // namespace gantrix
