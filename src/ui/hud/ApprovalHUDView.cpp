/*
 * Builds the card that asks the user to approve or block a command and swaps it for an outcome
 * card once the model reports the request resolved. The widgets are made once in build(); from
 * then on the model's changed signal drives refresh(), which fills the request's own texts only
 * for a new request and the live parts on each run that has an item. Buttons, keys and the pointer
 * only call into the model, which holds the state. The view tells its owner through shapeChanged
 * when its height may differ. It either borrows a model or owns one built on the app's store.
 */
#include "ui/hud/ApprovalHUDView.h"

#include "core/hud/AppStateHudHost.h"
#include "core/hud/ApprovalHUDModel.h"
#include "ui/hud/HudAllowRow.h"
#include "ui/hud/HudCommandView.h"
#include "ui/hud/HudCopyButton.h"
#include "ui/hud/HudFrame.h"
#include "ui/hud/HudOutcomeCard.h"
#include "ui/hud/HudPausePill.h"
#include "core/hud/HudText.h"
#include "core/store/AppState.h"
#include "core/platform/AccessibilitySettings.h"
#include "ui/platform/Symbols.h"
#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Keycap.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/StrokeCheckmark.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TextRowLayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

using namespace hudview;

namespace {

constexpr struct
{
    int detailLabelGap = 10; // between a detail's name and its value
    int detailLabelWidth = 76;
    double cardRadius = 14;
    int cardSectionSpacing = 12;
    int headerLogoGap = 10;
    int titleLineSpacing = 2; // between the title and the project line
    int projectRowSpacing = 5;
    int headerBadgeGap = 8;
    double commandBlockRadius = 10;
    int commandRowVerticalPadding = 10;
    int promptTopNudge = 1; // sets the "$" on the command's first baseline
    int dividerHeight = 1;
    int detailsHorizontalPadding = 12;
    int detailsVerticalPadding = 9;
    int detailsRowSpacing = 6;
    double errorLineRadius = 7;
    int errorLineHorizontalPadding = 9;
    int errorLineVerticalPadding = 5;
    int errorLineSpacing = 6;
    int footerLeadingPadding = 10;
    int footerTopPadding = 8;
    int footerTrailingPadding = 4;
    int footerBottomPadding = 4;
    int footerButtonSpacing = 6;
    int countdownSpacing = 5;
    int footerCountdownGap = 8; // the least room between the countdown and the buttons
    int approveContentSpacing = 6;
    int approveContentSpacingWithSymbol = 5;
    // The floor for commandTextWidth(), so a wide prompt glyph or copy button cannot push the wrap
    // width to zero or below.
    int minCommandTextWidth = 40;
    double trayRadius = 18;
    double trayStrokeWidth = 0.5;
} kMetrics;

constexpr TextStyle kDetailLabelText{11.5, QFont::Medium};
constexpr AgentLogoStyle kAgentLogo{.tileSize = 30};
constexpr TextStyle kQueuedText{11.5, QFont::Medium, 0, true};
constexpr TextStyle kPromptText{12, QFont::DemiBold, 0, false, true};
constexpr TextStyle kReasonsText{11.5};
constexpr TextStyle kErrorText{11.5, QFont::Medium};
constexpr TextStyle kCountdownText{11.5, QFont::Normal, 0, true};
constexpr TextStyle kApproveText{12, QFont::Medium, -0.08};

constexpr SymbolStyle kErrorSymbol{.pointSize = 11};
constexpr SymbolStyle kClockSymbol{.pointSize = 13, .box = 14};

// The footer's three decisions: 27 tall, radius 8; Block and Approve hold their keycap tight.
constexpr QuietSecondaryButtonStyle kLockButton{.controlHeight = 27, .cornerRadius = 8, .iconOnly = true};
constexpr QuietSecondaryButtonStyle kBlockButton{
    .controlHeight = 27, .cornerRadius = 8, .leadingPadding = 11, .trailingPadding = 6};
constexpr BeveledPrimaryButtonStyle kApproveButton{
    .controlHeight = 27, .cornerRadius = 8, .leadingPadding = 11, .trailingPadding = 6};

// The name column has a fixed width, so the values of separate rows line up: each starts 76 + 10 =
// 86 from the row's left edge. Adding the value to the layout makes it a child of the row, so
// hiding the row hides both.
QWidget *detailRow(const QString &label, GantrixLabel *value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kMetrics.detailLabelGap);
    auto *name = new GantrixLabel(gantrixFont(kDetailLabelText), GantrixTheme::muted(), row);
    name->setText(label);
    name->setMaxLines(1);
    name->setElideMode(Qt::ElideRight);
    name->setFixedWidth(kMetrics.detailLabelWidth);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(value, 1);
    return row;
}

} // namespace

// The order of the members matters: the host refers to the clock, and the model to both. Members
// are destroyed in reverse, so the model goes first, while what it refers to still exists.
struct ApprovalHUDView::Owned
{
    std::shared_ptr<HudClock> clock;
    std::unique_ptr<AppStateHudHost> host;
    std::unique_ptr<ApprovalHUDModel> model;
};

// The model is borrowed and must outlive the view, whose destructor still calls it.
ApprovalHUDView::ApprovalHUDView(ApprovalHUDModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_copyText([](const QString &text) { QGuiApplication::clipboard()->setText(text); })
{
    build();
}

// The view's model is a reference and has to be bound during construction, so the lambda makes the
// clock, host and model first and hands them to the private constructor as one bundle.
ApprovalHUDView::ApprovalHUDView(AppState &store, bool skipEntranceAnimation, QWidget *parent)
    : ApprovalHUDView(
        [&store, skipEntranceAnimation] {
            auto owned = std::make_unique<Owned>();
            owned->clock = systemHudClock();
            owned->host = std::make_unique<AppStateHudHost>(store, *owned->clock);
            ApprovalHUDModel::Options options;
            options.skipEntranceAnimation = skipEntranceAnimation;
            options.staticPreview = GantrixTheme::isStaticPreview();
            options.reduceMotion = AccessibilitySettings::reduceMotion();
            // No device-owner check: outside the panel a guarded approval fails like a refused one.
            owned->model = std::make_unique<ApprovalHUDModel>(*owned->host, nullptr, owned->clock, options);
            return owned;
        }(),
        parent)
{
    // The store's change of active approval reaches the card by way of the model: sync() updates
    // the model, and the model's changed signal refreshes the view.
    connect(&store, &AppState::activeApprovalChanged, &m_model, &ApprovalHUDModel::sync);
    // A queue change moves only the count; it re-runs nothing else.
    connect(&store, &AppState::approvalQueueChanged, this, &ApprovalHUDView::refreshQueueCount);
    // Set before sync(), because showItem() uses it for the directory text and does not run again
    // for a request already shown. The sync() by hand picks up an approval that was active before
    // the connections above were made.
    m_home = store.homeDirectory();
    m_model.sync();
}

// m_model refers to the object inside m_owned, so m_owned has to be initialised before it.
ApprovalHUDView::ApprovalHUDView(std::unique_ptr<Owned> owned, QWidget *parent)
    : QWidget(parent)
    , m_owned(std::move(owned))
    , m_model(*m_owned->model)
    , m_copyText([](const QString &text) { QGuiApplication::clipboard()->setText(text); })
{
    build();
}

// The work both constructors share. The two halves of the card must exist before refresh() is
// connected or called, since it touches widgets of both.
void ApprovalHUDView::build()
{
    setFixedWidth(kTrayWidth);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *tray = new QVBoxLayout(this);
    tray->setContentsMargins(kTrayInset, kTrayInset, kTrayInset, kTrayInset);
    tray->setSpacing(0);
    buildPending();
    buildOutcome();
    tray->addWidget(m_pending);
    tray->addWidget(m_outcome);
    connect(&m_model, &ApprovalHUDModel::changed, this, &ApprovalHUDView::refresh);
    // The probe captures this view, which is why the destructor has to take it back.
    m_model.setPointerProbe([this] { return pointerIsOver(); });
    // Shows what the model already holds; a borrowed model may have had its request before this
    // view was connected.
    refresh();
}

// Clears the probe so that the model cannot call into a destroyed view. An owned model is still
// alive here, because members are destroyed only after this body has run.
ApprovalHUDView::~ApprovalHUDView()
{
    // The model outlives a panel's card.
    m_model.setPointerProbe({});
}

// Tells the model where the pointer is now, from the cursor's real position and not from the last
// enter or leave event.
bool ApprovalHUDView::pointerIsOver() const
{
    if (!isVisible())
        return false;
    const QPoint global = QCursor::pos();
    if (!rect().contains(mapFromGlobal(global)))
        return false;
    // Not when another of our windows (the popover) covers the card there.
    const QWidget *at = QApplication::widgetAt(global);
    // No widget there means the pointer is over none of this application's windows. A child such
    // as a button counts as part of the card.
    return at && (at == this || isAncestorOf(at));
}

// Emptying the shown key makes refresh() treat the current request as new, so showItem() writes
// the directory again. The other new-request effects follow too: the copy mark is reset, and
// layout changes held back by the pointer are let through.
void ApprovalHUDView::setHomeDirectory(const QString &home)
{
    m_home = home;
    m_shownKey.clear();
    refresh();
}

// Creates the widgets of the undecided card without reading a request; showItem() and refresh()
// fill them in later. What is created here stays for the view's life, except the agent badge.
void ApprovalHUDView::buildPending()
{
    m_pending = new QWidget(this);
    auto *pending = new QVBoxLayout(m_pending);
    pending->setContentsMargins(0, 0, 0, 0);
    pending->setSpacing(0);

    m_card = new HudFrame(kMetrics.cardRadius, GantrixTheme::surface(), GantrixTheme::cardStroke(), true, m_pending);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(kCardInset, kCardInset, kCardInset, kCardInset);
    card->setSpacing(kMetrics.cardSectionSpacing);

    // Header: who asks, where, how many wait, how risky.
    auto *header = new QHBoxLayout;
    header->setSpacing(kMetrics.headerLogoGap);
    // Kept because showItem() swaps the agent badge inside this layout. The badge made here has an
    // empty name and only holds the place.
    m_header = header;
    m_agent = new AgentLogoBadge(QString(), true, kAgentLogo, m_card);
    header->addWidget(m_agent, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(kMetrics.titleLineSpacing);
    QFont titleFont = gantrixFont(GantrixType::cardTitle);
    titleFont.setWeight(QFont::DemiBold);
    m_title = new GantrixLabel(titleFont, GantrixTheme::ink(), m_card);
    m_title->setMaxLines(1);
    m_title->setElideMode(Qt::ElideRight);
    titles->addWidget(m_title);
    auto *projectRow = new TextRowLayout;
    projectRow->setSpacing(kMetrics.projectRowSpacing);
    m_project = new GantrixLabel(gantrixFont(GantrixType::detail), defaultColor(GantrixType::detail), m_card);
    m_project->setMaxLines(1);
    m_project->setElideMode(Qt::ElideMiddle);
    m_queueDot = new GantrixLabel(gantrixFont(GantrixType::detail), defaultColor(GantrixType::detail), m_card);
    m_queueDot->setText(QStringLiteral("·"));
    // The dot and the count keep their own width, which leaves the project name as the part of the
    // row that can give way.
    m_queueDot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_queued = new GantrixLabel(gantrixFont(kQueuedText), toneColors(SoftTone::warning).ink, m_card);
    m_queued->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    projectRow->addWidget(m_project, 0);
    projectRow->addWidget(m_queueDot);
    projectRow->addWidget(m_queued);
    projectRow->addStretch(1);
    titles->addLayout(projectRow);
    header->addLayout(titles, 1);
    header->addSpacing(kMetrics.headerBadgeGap);
    m_badge = new SoftBadge(QString(), SoftTone::neutral, badges::kDot, m_card);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    card->addLayout(header);

    // The command block.
    m_commandBlock
        = new HudFrame(kMetrics.commandBlockRadius, GantrixTheme::recessedBg(), GantrixTheme::border(), false, m_card);
    auto *block = new QVBoxLayout(m_commandBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    auto *commandRow = new QHBoxLayout;
    commandRow->setContentsMargins(
        kCommandPadding, kMetrics.commandRowVerticalPadding, kCommandPadding, kMetrics.commandRowVerticalPadding);
    commandRow->setSpacing(kCommandGap);
    auto *prompt = new GantrixLabel(gantrixFont(kPromptText), GantrixTheme::placeholder(), m_commandBlock);
    prompt->setText(QStringLiteral("$"));
    prompt->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    prompt->setContentsMargins(0, kMetrics.promptTopNudge, 0, 0);
    commandRow->addWidget(prompt, 0, Qt::AlignTop);
    m_command = new HudCommandView(m_commandBlock);
    commandRow->addWidget(m_command, 1, Qt::AlignTop);
    m_copy = new HudCopyButton(m_commandBlock);
    connect(m_copy, &QAbstractButton::clicked, this, &ApprovalHUDView::copyCommand);
    // The card's width is fixed, so the command wraps at one width whatever its box is given.
    m_command->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // commandTextWidth() reads the copy button's width, so that button is created above, before it
    // is placed in the row.
    m_command->setLineWrapColumnOrWidth(commandTextWidth());
    commandRow->addWidget(m_copy, 0, Qt::AlignTop);
    block->addLayout(commandRow);
    auto *divider = new HudFrame(0, GantrixTheme::borderSubtle(), std::nullopt, false, m_commandBlock);
    divider->setFixedHeight(kMetrics.dividerHeight);
    block->addWidget(divider);
    auto *details = new QVBoxLayout;
    details->setContentsMargins(kMetrics.detailsHorizontalPadding, kMetrics.detailsVerticalPadding,
        kMetrics.detailsHorizontalPadding, kMetrics.detailsVerticalPadding);
    details->setSpacing(kMetrics.detailsRowSpacing);
    m_directory = new GantrixLabel(gantrixFont(GantrixType::mono), GantrixTheme::ink(), m_commandBlock);
    m_directory->setMaxLines(1);
    m_directory->setElideMode(Qt::ElideMiddle);
    details->addWidget(detailRow(QStringLiteral("Directory"), m_directory, m_commandBlock));
    m_reasons = new GantrixLabel(gantrixFont(kReasonsText), GantrixTheme::ink(), m_commandBlock);
    m_reasons->setMaxLines(2);
    // The whole row is kept, not just its label, so that a request without reasons hides the name
    // and the value together.
    m_reasonsRow = detailRow(QStringLiteral("Why flagged"), m_reasons, m_commandBlock);
    details->addWidget(m_reasonsRow);
    block->addLayout(details);
    card->addWidget(m_commandBlock);

    // A click only flips the flag in the model; the row gets the new state back through set() in
    // refresh().
    m_allow = new HudAllowRow([this] { m_model.setAlwaysAllow(!m_model.alwaysAllow()); }, m_card);
    card->addWidget(m_allow);

    m_errorLine
        = new HudFrame(kMetrics.errorLineRadius, toneColors(SoftTone::danger).fill, std::nullopt, false, m_card);
    auto *error = new QHBoxLayout(m_errorLine);
    error->setContentsMargins(kMetrics.errorLineHorizontalPadding, kMetrics.errorLineVerticalPadding,
        kMetrics.errorLineHorizontalPadding, kMetrics.errorLineVerticalPadding);
    error->setSpacing(kMetrics.errorLineSpacing);
    error->addWidget(new SymbolLabel(QStringLiteral("touchid"), kErrorSymbol, toneColors(SoftTone::danger).ink), 0);
    m_errorText = new GantrixLabel(gantrixFont(kErrorText), toneColors(SoftTone::danger).ink, m_errorLine);
    m_errorText->setMaxLines(1);
    m_errorText->setElideMode(Qt::ElideRight);
    // Measured before the first message, when the card keeps the line's room.
    m_errorText->setText(QStringLiteral("Authentication cancelled"));
    error->addWidget(m_errorText, 1);
    card->addWidget(m_errorLine);
    pending->addWidget(m_card);

    // Footer: the countdown, then Lock Read-Only, Block and Approve.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(kMetrics.footerLeadingPadding, kMetrics.footerTopPadding, kMetrics.footerTrailingPadding,
        kMetrics.footerBottomPadding);
    footer->setSpacing(kMetrics.footerButtonSpacing);
    auto *countdown = new QHBoxLayout;
    countdown->setSpacing(kMetrics.countdownSpacing);
    // Has no parent yet. Qt gives it one when the footer's layout is added to the card's at the
    // end of this method.
    m_clockIcon = new SymbolLabel(QStringLiteral("clock"), kClockSymbol, GantrixTheme::muted());
    countdown->addWidget(m_clockIcon, 0, Qt::AlignVCenter);
    m_countdown = new GantrixLabel(gantrixFont(kCountdownText), GantrixTheme::muted(), m_pending);
    m_countdown->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    countdown->addWidget(m_countdown, 0, Qt::AlignVCenter);
    m_pill = new HudPausePill(m_pending);
    countdown->addWidget(m_pill, 0, Qt::AlignVCenter);
    footer->addLayout(countdown);
    // The stretch pushes the buttons to the right edge, and the fixed gap after it remains when
    // the stretch has shrunk to nothing.
    footer->addStretch(1);
    footer->addSpacing(kMetrics.footerCountdownGap);

    m_lock = new QuietSecondaryButton(QString(), kLockButton, m_pending);
    // The glyph is muted, not the button's ink: it is the quietest of the three decisions.
    m_lock->setContentWidget(new SymbolLabel(QStringLiteral("lock"), symbols::kButton, GantrixTheme::muted()));
    m_lock->setToolTip(QStringLiteral("Deny and switch corvantix to Read-Only mode"));
    // The button shows only a glyph, so a screen reader needs a name from here.
    m_lock->setAccessibleName(QStringLiteral("Lock Read-Only"));
    connect(m_lock, &QAbstractButton::clicked, this, [this] { m_model.lockReadOnly(); });
    footer->addWidget(m_lock);

    m_block = new QuietSecondaryButton(QStringLiteral("Block"), kBlockButton, m_pending);
    m_block->setKeycap(QStringLiteral("Esc"));
    connect(m_block, &QAbstractButton::clicked, this, [this] { m_model.block(); });
    footer->addWidget(m_block);

    m_approve = new BeveledPrimaryButton(QString(), kApproveButton, m_pending);
    auto *approveContent = new QWidget;
    auto *approveRow = new QHBoxLayout(approveContent);
    approveRow->setContentsMargins(0, 0, 0, 0);
    approveRow->setSpacing(kMetrics.approveContentSpacing);
    m_approveSymbol = new SymbolLabel(QStringLiteral("touchid"), symbols::kButton, GantrixTheme::onPrimary());
    approveRow->addWidget(m_approveSymbol, 0, Qt::AlignVCenter);
    auto *approveText = new GantrixLabel(gantrixFont(kApproveText), GantrixTheme::onPrimary());
    approveText->setText(QStringLiteral("Approve"));
    approveText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    approveRow->addWidget(approveText, 0, Qt::AlignVCenter);
    // The keycap names Ctrl with Return, but handleKey() takes Return without a modifier as well.
    approveRow->addWidget(
        new Keycap(Keycap::textFor(QKeySequence(Qt::ControlModifier | Qt::Key_Return)), true), 0, Qt::AlignVCenter);
    m_approve->setContentWidget(approveContent);
    m_approve->setAccessibleName(QStringLiteral("Approve"));
    connect(m_approve, &QAbstractButton::clicked, this, [this] { m_model.approve(); });
    footer->addWidget(m_approve);
    // Without focus of their own the buttons leave the keyboard to the card, so Esc and Return go
    // through handleKey() even after a click on one of them.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(m_lock), static_cast<QAbstractButton *>(m_block),
             static_cast<QAbstractButton *>(m_approve)})
        b->setFocusPolicy(Qt::NoFocus);
    pending->addLayout(footer);
}

// The outcome card is itself a button: a click on it tells the model to go on at once. Its first
// argument is false when the model's options skip the entrance animation.
void ApprovalHUDView::buildOutcome()
{
    m_outcome = new HudOutcomeCard(!m_model.options().skipEntranceAnimation, this);
    connect(m_outcome, &QAbstractButton::clicked, this, [this] { m_model.continueNow(); });
}

// These accessors hand out children that the view still owns, as plain QWidget pointers, so a
// caller needs none of the concrete types.
QWidget *ApprovalHUDView::approveButton() const
{
    return m_approve;
}
QWidget *ApprovalHUDView::blockButton() const
{
    return m_block;
}
QWidget *ApprovalHUDView::lockButton() const
{
    return m_lock;
}
QWidget *ApprovalHUDView::outcomeCard() const
{
    return m_outcome;
}
QWidget *ApprovalHUDView::allowRow() const
{
    return m_allow;
}

// Fills in what depends on the request alone. There must be a displayed item, as it is read
// without a check; refresh() makes sure of that. Request texts pass through HudText::visible()
// before they reach a label or tooltip, while copyCommand() takes the raw command.
void ApprovalHUDView::showItem()
{
    const HudItem &item = *m_model.displayedItem();
    const ApprovalRequest &r = item.request;
    const QString client = HudText::visible(r.client);
    const QString project = HudText::visible(r.project);

    // The badge draws one agent's mark for its life: a new request gets a new one.
    auto *agent = new AgentLogoBadge(r.client, true, kAgentLogo, m_card);
    // replaceWidget() returns the old layout item, which now belongs to the caller. Deleting the
    // item does not delete the badge it held, so the badge needs its own delete.
    delete m_header->replaceWidget(m_agent, agent);
    delete m_agent;
    m_agent = agent;
    m_title->setText(client + QStringLiteral(" wants to run a command"));
    m_title->setToolTip(plainToolTip(m_title->text()));
    m_project->setText(project);
    m_project->setToolTip(plainToolTip(project));
    // One normalised risk word drives both the label and the tone.
    m_badge->setText(HudText::visible(item.risk.badgeLabel()));
    m_badge->setTone(GantrixTheme::toneForRisk(item.risk.normalized()));

    const QString shown = HudText::visible(r.cmd, HudText::LineFeeds::Keep);
    // Decided on the whole text, before boundedCommand() is applied to what the command view
    // receives.
    const bool scrolls = HudText::isLongCommand(shown);
    static_cast<HudCommandView *>(m_command)->setCommand(HudText::boundedCommand(shown), scrolls);
    // Laid out here, once per request (at the fixed wrap width): the countdown's refreshes leave
    // the text alone.
    const int natural = int(std::ceil(m_command->document()->size().height()));
    // A long command gets its ideal height held between the two limits and scrolls within it. A
    // short one gets the height of its laid-out text, but at least one line of the font, so an
    // empty command still has a row.
    m_command->setFixedHeight(scrolls
            ? std::clamp(HudText::idealCommandScrollHeight(shown), kCommandMinHeight, kCommandMaxHeight)
            : std::max(natural, QFontMetrics(m_command->font()).height()));
    // A check mark left from copying the previous command must not appear beside this one.
    m_copy->setCopied(false);

    // The label shows the directory as displayedDirectory() gives it for the home directory, and
    // the tooltip shows the path as the request has it.
    m_directory->setText(HudText::visible(HudText::displayedDirectory(r.cwd, m_home)));
    m_directory->setToolTip(plainToolTip(HudText::visible(r.cwd)));
    m_reasonsRow->setVisible(!r.reasons.isEmpty());
    QStringList reasons;
    for (const QString &reason : r.reasons)
        reasons << HudText::visible(reason);
    m_reasons->setText(HudText::joinedReasons(reasons));
    // The label holds two lines at most, so the tooltip lists the reasons in full, one to a line.
    m_reasons->setToolTip(plainToolTip(reasons.join(QLatin1Char('\n'))));
}

// Runs on every change of the model, countdown ticks included, so the costly text layout in
// showItem() is kept behind the key test. The later steps need its result: the error room and the
// footer treat a new request differently, and the shape is compared last, once visibility is
// settled.
void ApprovalHUDView::refresh()
{
    const auto &item = m_model.displayedItem();
    // Without an item a view inside a parent hides, while one that is its own window stays
    // visible. The widgets then keep their last contents.
    setVisible(item.has_value() || !parentWidget());
    if (!item)
        return;
    // The serial sets apart two showings with the same id: "abc#1" followed by "abc#2" counts as a
    // new request and is filled in again.
    const QString key = item->request.id + QLatin1Char('#') + QString::number(item->serial);
    const bool newRequest = key != m_shownKey;
    if (newRequest) {
        m_shownKey = key;
        showItem();
    }
    const ApprovalRequest &r = item->request;

    const bool resolved = m_model.isResolved();
    m_pending->setVisible(!resolved);
    m_outcome->setVisible(resolved);
    if (resolved)
        m_outcome->set(*m_model.resolvedOutcome(), r);

    refreshQueueCount();

    // The row is there only when the request suggests a pattern. Its last argument turns false
    // once the request is resolved or while authentication runs.
    m_allow->setVisible(!r.suggestedPattern.isEmpty());
    m_allow->set(HudText::visible(r.suggestedPattern), HudText::visible(r.project), m_model.alwaysAllow(),
        !resolved && !m_model.isAuthenticating());

    // The error line's room is there from the start on a card whose approval asks the device-owner
    // check (its refusal shows here), so the message comes and goes without moving the footer.
    // Under the pointer the room is neither taken nor given back; what needs it waits until the
    // pointer leaves.
    const std::optional<QString> &error = m_model.authErrorMessage();
    const bool wantRoom = error.has_value() || m_model.needsPresenceCheck();
    // An error that arrives under the pointer on a card without the room leaves m_errorRoom false,
    // so the line stays hidden although its text is set. The first refresh without hovering makes
    // the room and shows it.
    if (newRequest || !m_model.isHovering())
        m_errorRoom = wantRoom;
    QSizePolicy errorPolicy = m_errorLine->sizePolicy();
    // With this policy the layout keeps the hidden line's space, so showing the line later does
    // not change the card's height.
    errorPolicy.setRetainSizeWhenHidden(m_errorRoom);
    m_errorLine->setSizePolicy(errorPolicy);
    m_errorLine->setVisible(error.has_value() && m_errorRoom);
    if (error)
        m_errorText->setText(*error);

    refreshFooter(newRequest);

    // Only what changes the card's height makes its window measure it again.
    const QString shape = key + QLatin1Char('|') + QString::number(int(resolved))
        + QString::number(int(m_allow->isVisibleTo(this))) + QString::number(int(m_errorRoom));
    // A pending request "abc#1" with an allow row and no error room gives "abc#1|010"; gaining the
    // room gives "abc#1|011" and one signal. Countdown ticks leave the string as it is.
    // isVisibleTo() is used because it answers for the row within the card even while the window
    // is hidden.
    if (shape != m_shapeKey) {
        // Stored before the signal goes out: the panel answers it by calling refresh() again, and
        // that inner run must find the shape unchanged or the two would call each other without
        // end.
        m_shapeKey = shape;
        emit shapeChanged();
    }
}

// Repeats in numbers what buildPending() lays out, so a margin or gap changed there has to be
// changed here too, or the text wraps at the wrong width.
int ApprovalHUDView::commandTextWidth() const
{
    // The tray's width less its inset, the card's, the command row's padding, the "$" and the copy
    // button with their gaps.
    const int prompt = QFontMetrics(gantrixFont(kPromptText)).horizontalAdvance(QLatin1Char('$'));
    return std::max(kMetrics.minCommandTextWidth,
        kTrayWidth - 2 * kTrayInset - 2 * kCardInset - 2 * kCommandPadding - prompt - kCommandGap - m_copy->width()
            - kCommandGap);
}

// Also connected directly to the store's queue signal, so it must not depend on a displayed item.
// At zero both the dot and the count are hidden, so "+0 queued" is never seen.
void ApprovalHUDView::refreshQueueCount()
{
    const int queued = m_model.queuedCount();
    m_queueDot->setVisible(queued > 0);
    m_queued->setVisible(queued > 0);
    m_queued->setText(QStringLiteral("+") + QString::number(queued) + QStringLiteral(" queued"));
}

// Updates the countdown and the three buttons. A new request may change the width of Approve at
// once; for the same request that waits while the pointer is over the card.
void ApprovalHUDView::refreshFooter(bool newRequest)
{
    const bool authenticating = m_model.isAuthenticating();
    const bool hovering = m_model.isHovering();
    const DynamicColor countdownColor
        = m_model.countdownWarning() ? toneColors(SoftTone::warning).ink : GantrixTheme::muted();
    // Authentication wins over hovering, and hovering over the plain clock: with the pointer on
    // the card during a check, the check's symbol is shown.
    m_clockIcon->setName(authenticating ? QStringLiteral("touchid")
            : hovering                  ? QStringLiteral("pause.circle")
                                        : QStringLiteral("clock"));
    // Only the icon takes the info colour during a check; the countdown text keeps its warning or
    // muted colour.
    m_clockIcon->setColor(authenticating ? toneColors(SoftTone::info).ink : countdownColor);
    m_countdown->setText(QStringLiteral("Expires in ") + QString::number(m_model.secondsLeft()) + QStringLiteral("s"));
    m_countdown->setColor(countdownColor);
    m_pill->set(m_model.isPaused(), authenticating, m_model.options().reduceMotion);

    const bool needsCheck = m_model.needsPresenceCheck();
    // The symbol changes the button's width and so the place of Block and Lock beside it: a
    // policy change under the pointer shows once the pointer leaves.
    if (m_approveSymbol->isVisibleTo(m_approve) != needsCheck && (newRequest || !hovering)) {
        m_approveSymbol->setVisible(needsCheck);
        static_cast<QHBoxLayout *>(m_approveSymbol->parentWidget()->layout())
            ->setSpacing(needsCheck ? kMetrics.approveContentSpacingWithSymbol : kMetrics.approveContentSpacing);
        BeveledPrimaryButtonStyle style = m_approve->buttonStyle();
        // With the symbol the button is tighter, 9 before the content and 5 between its parts,
        // against 11 and 6 without. The 11 is also the padding kApproveButton starts with, so the
        // two have to agree.
        style.leadingPadding = needsCheck ? 9 : 11;
        m_approve->setButtonStyle(style);
    }
    // The tooltip and the enabled states move nothing on the card, so they are updated even under
    // the pointer.
    m_approve->setToolTip(needsCheck ? HudText::presenceApproveToolTip() : QStringLiteral("Approve command"));
    // Approve has a test of its own, so it can be disabled while Block and Lock are still
    // available.
    m_approve->setEnabled(m_model.canApprove());
    m_block->setEnabled(m_model.canDecide());
    m_lock->setEnabled(m_model.canDecide());
}

// Copies the command exactly as the request has it, not the form prepared for display, so that
// what is pasted is the real command.
void ApprovalHUDView::copyCommand()
{
    const auto &item = m_model.displayedItem();
    if (!item)
        return;
    if (m_copyText)
        m_copyText(item->request.cmd);
    m_copy->setCopied(true);
    // Each press restarts the 1.2 s before the check mark goes back.
    const quint64 generation = ++m_copyGeneration;
    // With presses at 0 and 800 ms, the first timer fires at 1200, finds generation 2 instead of
    // its own 1 and does nothing; the second clears the mark at 2000. The copy button is the
    // timer's context, so nothing runs once the button is gone.
    QTimer::singleShot(1200, m_copy, [this, generation] {
        if (m_copyGeneration == generation)
            m_copy->setCopied(false);
    });
}

// Returns whether the key was one of the card's own. The panel calls it as well, for keys that
// arrive while the panel itself has the focus.
bool ApprovalHUDView::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Enter on the number pad carries the keypad flag; without removing it, that key would match
    // neither modifier case below. Shift with Return still matches none and is left to others.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        m_model.escape();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        m_model.approveFromKeyboard();
        return true;
    }
    return false;
}

void ApprovalHUDView::keyPressEvent(QKeyEvent *event)
{
    // A held key counts once. Otherwise holding Return through one approval could go on to approve
    // the next request as soon as it appears.
    if (!event->isAutoRepeat() && handleKey(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void ApprovalHUDView::enterEvent(QEnterEvent *event)
{
    // Besides informing the model, hovering makes refresh() and refreshFooter() hold back changes
    // that would move the buttons under the pointer.
    m_model.setHovering(true);
    QWidget::enterEvent(event);
}

void ApprovalHUDView::leaveEvent(QEvent *event)
{
    // Changes held back until now are applied by the next refresh that finds the pointer gone.
    m_model.setHovering(false);
    QWidget::leaveEvent(event);
}

// Paints only the tray behind the child widgets. The shadow around it lies outside this widget and
// is drawn by the panel.
void ApprovalHUDView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Paint::fill(&p, Paint::rounded(r, kMetrics.trayRadius), GantrixTheme::trayBg().resolve(this));
    // Drawn after the fill, which would otherwise cover the line, since the stroke lies inside the
    // same rounded shape.
    Paint::strokeInside(&p, r, kMetrics.trayRadius, GantrixTheme::border().resolve(this), kMetrics.trayStrokeWidth);
}

} // namespace gantrix
