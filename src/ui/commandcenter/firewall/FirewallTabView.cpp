/*
 * Lays out the Firewall tab from top to bottom and keeps its controls equal to the policy and
 * status held by the store. The build methods create the widgets once, and sync then writes the
 * store's values into them, at construction and again whenever the status changes. User input goes
 * the other way: a click or flip calls the store, and the controls take their values from the next
 * sync. The build methods have to run before the first sync, because sync uses the dial, badges,
 * lists and the switch and icon maps without checking that they exist. Folder and rule rows carry
 * the stored path or id, so their remove buttons can name the entry to the store.
 */
#include "ui/commandcenter/firewall/FirewallTabView.h"

#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/TabParts.h"
#include "core/store/AppState.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/platform/FileDialogs.h"
#include "core/platform/Paths.h"
#include "ui/foundation/AutonomyDial.h"
#include "core/foundation/BrandLogoKind.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "core/foundation/ModePresentation.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"
#include "ui/foundation/WaitingControl.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace gantrix {

using firewall::PolicySwitch;

namespace {

using tabparts::emptyText;
using tabparts::homeOf;

// Layout distances are whole numbers because Qt's layout calls take int; the radius and border
// width are double because they go to the painter, where fractions count.
constexpr struct
{
    int blockSpacing = 12;
    int titleSpacing = 3;
    int switchRowSpacing = 12;
    int switchTextSpacing = 2;
    int switchTitleSpacing = 6; // the title and its badge
    int footerPaddingX = 10;
    int footerPaddingTop = 8;
    int footerPaddingBottom = 4;
    int footerSpacing = 10;
    int footerTextSpacing = 1;
    int footerTitleSpacing = 5;
    int repoLineMaxLines = 2;
    int simulationPadding = 14;
    int simulationSpacing = 12;
    int commandLineSpacing = 8;
    int fieldBoxPaddingX = 10;
    int fieldBoxSpacing = 7;
    int fieldBoxHeight = 28;
    double fieldBoxRadius = 7;
    double fieldBoxBorderWidth = 0.5; // drawn inside the box's edge
    int presetsLineSpacing = 6;
    int presetStripPaddingY = 1;
    int presetButtonsSpacing = 6;
    int presetGlyphSpacing = 5; // a preset's logo and label
    int fenceRulesSpacing = 14; // the fence and the allowlist cards, side by side
    int folderRowSpacing = 9;
    int ruleRowSpacing = 10;
    int ruleTextSpacing = 3;
} kMetrics{};

constexpr TextStyle kDollarText{11.5, QFont::DemiBold, 0, false, true};
constexpr TextStyle kRulePatternText{11.5, QFont::Medium, 0, false, true};
constexpr TextStyle kPolicyFileText{11.5, QFont::Medium, 0, false, true};
constexpr TextStyle kTeamPolicyText{11.5, QFont::Medium};
constexpr TextStyle kRepoHintText{11.5};
constexpr TextStyle kPresetsLabelText{11.5, QFont::Medium};
constexpr TextStyle kPresetText{11, QFont::Medium, 0, false, true};
constexpr SymbolStyle kFolderSymbol{.pointSize = 11.5};
constexpr SymbolStyle kSwitchSymbol{.pointSize = 12.5, .box = 18};
constexpr SymbolStyle kFileSymbol{.pointSize = 11.5, .box = 16};
constexpr GroupDividerStyle kSwitchDivider{.leadingInset = 44}; // between the policy switches, past their icons

// The title gives way first when a narrow card's header is short of room.
QHBoxLayout *cardHeaderRow(TrayCard *card, const QString &title)
{
    // The helper hands back the header's inner row through this pointer, so that callers can
    // append badges, stretches and buttons after the title.
    QHBoxLayout *row = nullptr;
    card->setHeader(tabparts::cardHeader(title, &row, true));
    return row;
}

SoftBadge *countBadge()
{
    // The badge starts without text; syncFence and syncRules give it its number.
    return new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount);
}

QAbstractButton *iconButton(const QString &symbol, const QString &help)
{
    // The button has a symbol and no text, so the tooltip is what explains it to the user.
    auto *button = new QuietSecondaryButton(QString(), buttons::kQuietRowDelete);
    button->setSymbol(symbol);
    button->setToolTip(help);
    return button;
}

// The text field's box: "$" and a plain field on a recessed, hairline-bordered rounded box.
class CommandFieldBox : public QWidget
{
public:
    // The box is one widget to its parent layout, while the line edit inside stays reachable
    // through the public field pointer. Adding the line edit to the row makes it a child of the
    // box, so it is destroyed together with the box.
    explicit CommandFieldBox(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kMetrics.fieldBoxPaddingX, 0, kMetrics.fieldBoxPaddingX, 0);
        row->setSpacing(kMetrics.fieldBoxSpacing);
        auto *dollar = new GantrixLabel(QStringLiteral("$"), GantrixType::mono, GantrixTheme::placeholder());
        dollar->setFont(gantrixFont(kDollarText));
        row->addWidget(dollar, 0, Qt::AlignVCenter);
        field = new QLineEdit;
        // The frame is turned off because paintEvent draws the border around the whole box, the
        // dollar sign included.
        field->setFrame(false);
        field->setFont(gantrixFont(GantrixType::mono));
        field->setPlaceholderText(QStringLiteral("Enter a command to test..."));
        // The native macOS focus ring would outline just the inner line edit, not the rounded box
        // around it.
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        row->addWidget(field, 1, Qt::AlignVCenter);
        setFixedHeight(kMetrics.fieldBoxHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QLineEdit *field;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The field follows the window's appearance: its palette is re-resolved as it paints.
        QPalette pal = field->palette();
        const QColor ink = GantrixTheme::ink().resolve(this);
        const QColor placeholder = GantrixTheme::placeholder().resolve(this);
        // The palette is written only when a colour differs. Setting it makes the field update
        // itself, so doing that on every paint would keep asking for more painting.
        if (pal.color(QPalette::Text) != ink || pal.color(QPalette::PlaceholderText) != placeholder) {
            pal.setColor(QPalette::Text, ink);
            pal.setColor(QPalette::PlaceholderText, placeholder);
            // A transparent base lets the recessed fill painted by the box show through behind the
            // text.
            pal.setColor(QPalette::Base, Qt::transparent);
            field->setPalette(pal);
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the path moves in by half the pen width. With a width
        // of 0.5 the inset is 0.25: in a box 28 high the path runs from 0.25 to 27.75 and the
        // stroke's outer edge ends at 0 and 28, where nothing is clipped.
        const double inset = kMetrics.fieldBoxBorderWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        p.setPen(QPen(GantrixTheme::border().resolve(this), kMetrics.fieldBoxBorderWidth));
        p.setBrush(GantrixTheme::recessedBg().resolve(this));
        p.drawRoundedRect(box, kMetrics.fieldBoxRadius, kMetrics.fieldBoxRadius);
    }
};

// One fence folder: its home form, and the button that removes the stored path.
class FenceRowView : public QWidget
{
public:
    // The row is built without a folder; setRoot supplies it and may be called again with another
    // one. The callback gets the folder the row holds at the time of the click.
    explicit FenceRowView(std::function<void(const QString &)> onRemove, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        QBoxLayout *h = fillWithTactileRow(this, tactilerows::kListRow, kMetrics.folderRowSpacing);
        h->addWidget(
            new SymbolLabel(QStringLiteral("folder"), kFolderSymbol, GantrixTheme::muted()), 0, Qt::AlignVCenter);
        path = new GantrixLabel(QString(), GantrixType::monoSmall, GantrixTheme::ink());
        path->setElideMode(Qt::ElideMiddle);
        // With an ignored width a long path can't widen the card. The label takes the space left
        // beside the icon and button and elides in the middle, which keeps the start of the path
        // and the folder's own name readable.
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(path, 1, Qt::AlignVCenter);
        remove = iconButton(QStringLiteral("minus.circle"), QStringLiteral("Remove workspace folder"));
        h->addWidget(remove, 0, Qt::AlignVCenter);
        // The lambda captures the row and reads root when clicked. Capturing the path itself here
        // would freeze the empty string the row starts with.
        QObject::connect(remove, &QAbstractButton::clicked, this, [this, onRemove] { onRemove(root); });
    }

    void setRoot(const QString &value, const QString &home)
    {
        // The full path is kept apart from the label's text, because removal has to pass the
        // stored value, not the shortened form shown to the user.
        root = value;
        path->setText(paths::abbreviateHome(value, home));
        path->setToolTip(plainToolTip(value));
    }

    QString root;
    GantrixLabel *path;
    QAbstractButton *remove;
};

// One allowlist rule: its pattern over its scope, and the button that removes it by id.
class RuleRowView : public QWidget
{
public:
    // Works like FenceRowView: the row is built blank, setRule fills it, and the remove button
    // reports the id held when it is clicked.
    explicit RuleRowView(std::function<void(const QString &)> onRemove, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        QBoxLayout *h = fillWithTactileRow(this, tactilerows::kListRow, kMetrics.ruleRowSpacing);
        auto *col = new QWidget;
        // The text column ignores its preferred width, so a long pattern elides instead of pushing
        // the remove button out of the card.
        col->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *v = new QVBoxLayout(col);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(kMetrics.ruleTextSpacing);
        pattern = new GantrixLabel(QString(), GantrixType::mono, GantrixTheme::ink());
        pattern->setFont(gantrixFont(kRulePatternText));
        pattern->setElideMode(Qt::ElideMiddle);
        pattern->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        v->addWidget(pattern);
        scope = new SoftBadge(QString(), SoftTone::neutral, badges::kSmall);
        v->addWidget(scope, 0, Qt::AlignLeft);
        h->addWidget(col, 1, Qt::AlignVCenter);
        remove = iconButton(QStringLiteral("trash"), QStringLiteral("Remove allowlist rule"));
        h->addWidget(remove, 0, Qt::AlignVCenter);
        QObject::connect(remove, &QAbstractButton::clicked, this, [this, onRemove] { onRemove(ruleId); });
    }

    void setRule(const AllowRule &rule)
    {
        // Removal goes by id, so two rules with the same pattern but different scopes can be told
        // apart.
        ruleId = rule.id;
        pattern->setText(rule.pattern);
        pattern->setToolTip(plainToolTip(rule.pattern));
        // A rule without a project applies everywhere and reads "Global"; a rule with one shows
        // the project value as it is stored, and the tooltip repeats it in full.
        const QString scopeText = rule.scopeProject.value_or(QStringLiteral("Global"));
        scope->setText(scopeText);
        scope->setToolTip(plainToolTip(scopeText));
    }

    QString ruleId;
    GantrixLabel *pattern;
    SoftBadge *scope;
    QAbstractButton *remove;
};

// The two notes are constants because each is used twice: as the label's first text and as the
// text syncEmptyNotes passes to listNote on every refresh.
const QString kFenceEmptyNote
    = QStringLiteral("No fence folders set. Add a folder to confine agent mutations to trusted workspaces.");
const QString kRulesEmptyNote
    = QStringLiteral("Check \"Always allow\" in any approval popup to save a repo-scoped rule here.");

} // namespace

// The order of the build calls is the order on screen. The stretch at the end takes up spare
// height, so the cards keep to the top of the tab.
FirewallTabView::FirewallTabView(AppState &state, QWidget *parent)
    : CommandTabView(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.blockSpacing);
    buildTitle(column);
    // With no status at all the posture below is the default policy, and says so.
    column->addWidget(new tabparts::EngineNotice(
        m_state, QStringLiteral("Until the engine answers, the controls below show the default policy.")));
    buildDial(column);
    buildGuardsCard(column);
    buildSimulationCard(column);
    buildFenceRow(column);
    column->addStretch(1);

    connect(&m_state, &AppState::statusChanged, this, &FirewallTabView::sync);
    // The empty notes depend on whether the engine has become unavailable, which can change
    // without a new status, so this signal refreshes them without a full sync.
    connect(&m_state, &AppState::statusUnavailableChanged, this, &FirewallTabView::syncEmptyNotes);
    // The signals report later changes only, so the current state is read once here.
    sync();
    // Marks the controls whose change is still on its way to the engine. The mode pills and each
    // policy switch are handled separately, so one pending switch leaves the others usable.
    const auto showChangesInFlight = [this] {
        showWaiting(m_dial->modePills(), modeSwitchingText(m_state.modeChangeInFlight()));
        for (const firewall::SwitchEntry &entry : firewall::switchEntries()) {
            // Pending changes are looked up by the flag's text form. A switch whose flag is absent
            // gets an empty optional, which clears a waiting state left from an earlier call.
            const bool waiting = m_state.policyChangesInFlight().contains(flagText(entry.flag));
            showWaiting(m_switches.value(entry.which),
                waiting ? std::optional<QString>(QStringLiteral("Changing ") + entry.label + QStringLiteral("\u2026"))
                        : std::nullopt);
        }
    };
    connect(&m_state, &AppState::policyChangesInFlightChanged, this, showChangesInFlight);
    // A change may already be pending when the tab is created, and no signal would announce it
    // again.
    showChangesInFlight();
}

// An identifier other than the fence's gives null. The result is the fence card alone, although
// the object name with the same text sits on the row that holds both the fence and the allowlist
// card.
QWidget *FirewallTabView::scrollTarget(const QString &identifier) const
{
    return identifier == QLatin1String("workspace-fence") ? m_fenceCard : nullptr;
}

void FirewallTabView::buildTitle(QVBoxLayout *column)
{
    // The title and subtitle share a block of their own so that they sit 3 apart, while the column
    // keeps 12 between blocks.
    auto *block = new QWidget;
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kMetrics.titleSpacing);
    v->addWidget(new GantrixLabel(QStringLiteral("Firewall"), GantrixType::pageTitle));
    auto *subtitle = new GantrixLabel(
        QStringLiteral("Choose your protection posture, pin command guards, and preview live approval popups."),
        GantrixType::detail);
    subtitle->setWordWrap(true);
    v->addWidget(subtitle);
    column->addWidget(block);
}

void FirewallTabView::buildDial(QVBoxLayout *column)
{
    // The policy read here gives the dial its first values; sync later replaces them through
    // setMode and setPolicy. Both callbacks only call the store.
    const PolicyConfig policy = m_state.policy();
    m_dial = new AutonomyDialCard(
        policy.mode, policy, [this](ProtectionMode mode) { m_state.setMode(mode); },
        [this](AutonomyGuard guard, bool enabled) {
            // A guard on the dial is translated to its policy flag and label, so it goes through
            // the same updateToggle call as the switches made by switchRow.
            const firewall::GuardEntry entry = firewall::guardEntry(guard);
            m_state.updateToggle(entry.flag, enabled, entry.label);
        });
    column->addWidget(m_dial);
}

// Builds one policy row and records its switch, and its icon if it has one, in the maps that sync
// reads. Each entry of switchEntries needs a row made here before sync runs, because sync calls
// setOn on the looked-up switch without a null check. The title line is handed back only for rows
// that have one, so that a caller can add a badge to it.
QWidget *FirewallTabView::switchRow(PolicySwitch which, QWidget **titleLine)
{
    const firewall::SwitchEntry &entry = firewall::switchEntry(which);
    auto *row = new TactileRow(tactilerows::kListRow, true);
    // The cast relies on TactileRow having a box layout; another kind of layout there would break
    // this line.
    auto *h = static_cast<QBoxLayout *>(row->layout());
    h->setSpacing(kMetrics.switchRowSpacing);
    // An entry without a symbol gets no place in m_icons. The kernel sandbox and Touch ID entries
    // must have one, since sync colours their icons directly.
    if (!entry.symbol.isEmpty()) {
        auto *icon = new SymbolLabel(entry.symbol, kSwitchSymbol, GantrixTheme::muted());
        h->addWidget(icon, 0, Qt::AlignVCenter);
        m_icons.insert(which, icon);
    }
    auto *col = new QWidget;
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kMetrics.switchTextSpacing);
    auto *title = new GantrixLabel(entry.title, GantrixType::bodyMedium);
    // The secret redaction title may wrap, so it goes straight into the column and titleLine is
    // left untouched. The other titles stay on one line and elide, which leaves room for a badge
    // beside them.
    if (which == PolicySwitch::secretRedaction) {
        title->setWordWrap(true);
        v->addWidget(title);
    } else {
        title->setElideMode(Qt::ElideRight);
        auto *line = new QWidget;
        auto *lh = new QHBoxLayout(line);
        lh->setContentsMargins(0, 0, 0, 0);
        lh->setSpacing(kMetrics.switchTitleSpacing);
        lh->addWidget(title, 0, Qt::AlignVCenter);
        // The stretch keeps the title at the left and becomes item 1 of the line, the position
        // where buildGuardsCard inserts its badge.
        lh->addStretch(1);
        v->addWidget(line);
        if (titleLine)
            *titleLine = line;
    }
    auto *detail = new GantrixLabel(entry.detail, GantrixType::detail);
    detail->setWordWrap(true);
    v->addWidget(detail);
    h->addWidget(col, 1);
    auto *toggle = new PopoverSwitch;
    toggle->setAccessibleName(entry.title);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    m_switches.insert(which, toggle);
    // The entry is captured by value, so the handler owns its copy of the flag and label. It only
    // asks the store for the change; the switch gets its value from setOn in sync.
    connect(toggle, &PopoverSwitch::flipRequested, this,
        [this, entry](bool on) { m_state.updateToggle(entry.flag, on, entry.label); });
    return row;
}

void FirewallTabView::buildGuardsCard(QVBoxLayout *column)
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *header = cardHeaderRow(card, QStringLiteral("Hardware & Kernel Guards"));
    header->addStretch(1);
    m_repoBadge = new SoftBadge(QStringLiteral("gantrix.toml active"), SoftTone::info, badges::kSmallDot);
    header->addWidget(m_repoBadge, 0, Qt::AlignVCenter);

    auto *content = card->contentLayout();
    // This starts as null and is filled by switchRow, which holds for the kernel sandbox because
    // its row has a title line. Asking for the secret redaction row here would leave it null and
    // crash at the insert below.
    QWidget *kernelLine = nullptr;
    content->addWidget(switchRow(PolicySwitch::kernelSandbox, &kernelLine));
    m_kernelBadge = new SoftBadge(QStringLiteral("Kernel active"), SoftTone::success, badges::kSmallDot);
    // Before the insert the line holds the title at 0 and the stretch at 1. Inserting at 1 gives
    // title, badge, stretch, so the badge sits next to the title and not at the far right.
    static_cast<QBoxLayout *>(kernelLine->layout())->insertWidget(1, m_kernelBadge, 0, Qt::AlignVCenter);
    content->addWidget(new GroupDivider(kSwitchDivider));
    content->addWidget(switchRow(PolicySwitch::touchIdCritical));
    content->addWidget(new GroupDivider(kSwitchDivider));
    content->addWidget(switchRow(PolicySwitch::autoCheckpoint));
    card->setFooter(buildTeamPolicyFooter());
    column->addWidget(card);
}

// The footer holds both the summary of an existing repository policy and the hint shown without
// one; sync makes exactly one of them visible. The create button stays in both cases.
QWidget *FirewallTabView::buildTeamPolicyFooter()
{
    auto *footer = new QWidget;
    auto *h = new QHBoxLayout(footer);
    h->setContentsMargins(
        kMetrics.footerPaddingX, kMetrics.footerPaddingTop, kMetrics.footerPaddingX, kMetrics.footerPaddingBottom);
    h->setSpacing(kMetrics.footerSpacing);
    h->addWidget(new SymbolLabel(QStringLiteral("doc.text"), kFileSymbol, GantrixTheme::muted()), 0, Qt::AlignVCenter);

    auto *col = new QWidget;
    col->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kMetrics.footerTextSpacing);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(kMetrics.footerTitleSpacing);
    auto *file = new GantrixLabel(QStringLiteral("gantrix.toml"), GantrixType::mono, GantrixTheme::ink());
    file->setFont(gantrixFont(kPolicyFileText));
    // The file name keeps its full width, so when space is short the "Team Policy" label beside it
    // elides instead.
    file->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    titleLine->addWidget(file);
    auto *team = new GantrixLabel(QStringLiteral("Team Policy"), GantrixType::bodyMedium, GantrixTheme::ink());
    team->setFont(gantrixFont(kTeamPolicyText));
    team->setElideMode(Qt::ElideRight);
    titleLine->addWidget(team);
    titleLine->addStretch(1);
    v->addLayout(titleLine);
    m_repoLine = new GantrixLabel(QString(), GantrixType::monoSmall, GantrixTheme::muted());
    // Two lines where one would cut the counts out of the middle of the summary.
    m_repoLine->setMaxLines(kMetrics.repoLineMaxLines);
    // The summary's length must not set the width of the card, so its preferred width is ignored
    // and it fits itself into the width available.
    m_repoLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(m_repoLine);
    m_repoHint = new GantrixLabel(
        QStringLiteral("Commit repo-level guardrails that tighten corvantix monotonically for every teammate."),
        GantrixType::detail, GantrixTheme::muted());
    m_repoHint->setFont(gantrixFont(kRepoHintText));
    m_repoHint->setWordWrap(true);
    v->addWidget(m_repoHint);
    h->addWidget(col, 1, Qt::AlignVCenter);

    m_createPolicy = new QuietSecondaryButton(QStringLiteral("Create gantrix.toml..."), buttons::kQuietTall);
    connect(m_createPolicy, &QAbstractButton::clicked, this, &FirewallTabView::pickFolderForRepoPolicy);
    h->addWidget(m_createPolicy, 0, Qt::AlignVCenter);
    return footer;
}

void FirewallTabView::buildSimulationCard(QVBoxLayout *column)
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *header = cardHeaderRow(card, QStringLiteral("Test Approval HUD"));
    header->addStretch(1);
    header->addWidget(new SoftBadge(QStringLiteral("Interactive preview"), SoftTone::neutral, badges::kSmallBordered),
        0, Qt::AlignVCenter);

    auto *area = new QWidget;
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(
        kMetrics.simulationPadding, kMetrics.simulationPadding, kMetrics.simulationPadding, kMetrics.simulationPadding);
    v->setSpacing(kMetrics.simulationSpacing);

    auto *commandLine = new QHBoxLayout;
    commandLine->setSpacing(kMetrics.commandLineSpacing);
    auto *box = new CommandFieldBox;
    // The tab keeps a direct pointer to the line edit inside the box; the box remains its owner.
    m_field = box->field;
    m_field->setText(firewall::defaultSimulationCommand());
    commandLine->addWidget(box, 1, Qt::AlignVCenter);
    m_simulate = new BeveledPrimaryButton(QStringLiteral("Simulate"), buttons::kPrimary);
    commandLine->addWidget(m_simulate, 0, Qt::AlignVCenter);
    v->addLayout(commandLine);
    // The button uses the same trimming as runSimulation, so it is enabled exactly when a click
    // would send something.
    const auto syncEnabled
        = [this] { m_simulate->setEnabled(!firewall::trimmedSimulationCommand(m_field->text()).isEmpty()); };
    connect(m_field, &QLineEdit::textChanged, this, syncEnabled);
    // Return in the field reaches runSimulation even while the button is disabled, which is why
    // that method tests for an empty command itself.
    connect(m_field, &QLineEdit::returnPressed, this, &FirewallTabView::runSimulation);
    connect(m_simulate, &QAbstractButton::clicked, this, &FirewallTabView::runSimulation);
    // The default command was set before textChanged was connected, so the button's first state
    // has to be worked out by hand.
    syncEnabled();

    auto *presetsLine = new QHBoxLayout;
    presetsLine->setSpacing(kMetrics.presetsLineSpacing);
    auto *presetsLabel = new GantrixLabel(QStringLiteral("Presets"), GantrixType::detail, GantrixTheme::muted());
    presetsLabel->setFont(gantrixFont(kPresetsLabelText));
    presetsLine->addWidget(presetsLabel, 0, Qt::AlignVCenter);
    auto *strip = new QWidget;
    auto *sh = new QHBoxLayout(strip);
    sh->setContentsMargins(0, kMetrics.presetStripPaddingY, 0, kMetrics.presetStripPaddingY);
    sh->setSpacing(kMetrics.presetButtonsSpacing);
    for (const firewall::ThreatPreset &preset : firewall::threatPresets()) {
        auto *button = new QuietSecondaryButton(QString(), buttons::kQuietRow);
        auto *content = new QWidget;
        auto *ch = new QHBoxLayout(content);
        ch->setContentsMargins(0, 0, 0, 0);
        ch->setSpacing(kMetrics.presetGlyphSpacing);
        ch->addWidget(
            new BrandLogoGlyph(BrandLogoKind::resolve(preset.client), brandglyphs::kInline), 0, Qt::AlignVCenter);
        auto *label = new GantrixLabel(preset.label, GantrixType::mono, GantrixTheme::ink());
        label->setFont(gantrixFont(kPresetText));
        ch->addWidget(label, 0, Qt::AlignVCenter);
        button->setContentWidget(content);
        // The visible label is a child widget and the button's own text is empty, so assistive
        // tools need the name set here.
        button->setAccessibleName(preset.label);
        // The preset is captured by value because the loop variable is a reference that must not
        // be relied on once the loop has ended.
        connect(button, &QAbstractButton::clicked, this, [this, preset] {
            // Putting the command in the field also updates the Simulate button through
            // textChanged. The simulation then runs directly with the preset's own client;
            // pressing Simulate afterwards would send the same command with the typed client
            // instead.
            m_field->setText(preset.command);
            m_state.simulateThreat(preset.command, preset.client);
        });
        sh->addWidget(button, 0, Qt::AlignVCenter);
        m_presets.append(button);
    }
    sh->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Both scroll bars are hidden, as a bar would take height from a strip that is only one button
    // high; wheel and trackpad scrolling still work.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable strip grows to fill a wide viewport, where its trailing stretch keeps the
    // buttons at the left. In a narrow one it stays at its minimum width and scrolls.
    scroll->setWidgetResizable(true);
    // The strip's layout and buttons are in place before this call, as QScrollArea expects of the
    // widget it is given.
    scroll->setWidget(strip);
    scroll->viewport()->setAutoFillBackground(false);
    // This has to come after setWidget, which turns background filling on for the widget it
    // receives. Set earlier, it would be undone and the strip would cover the card's surface.
    strip->setAutoFillBackground(false);
    // The height is measured once, after the buttons have been added: the tallest button plus 1
    // above and 1 below. Anything taller added later would be cut off.
    scroll->setFixedHeight(strip->sizeHint().height());
    // The strip scrolls sideways instead of widening the card.
    scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    presetsLine->addWidget(scroll, 1, Qt::AlignVCenter);
    v->addLayout(presetsLine);

    card->contentLayout()->addWidget(area);
    card->contentLayout()->addWidget(new GroupDivider(dividers::kFull));
    // This row has no title line to hand back, so the second argument is left out.
    card->contentLayout()->addWidget(switchRow(PolicySwitch::secretRedaction));
    column->addWidget(card);
}

void FirewallTabView::buildFenceRow(QVBoxLayout *column)
{
    m_fenceRow = new QWidget;
    m_fenceRow->setObjectName(QStringLiteral("workspace-fence"));
    auto *h = new QHBoxLayout(m_fenceRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(kMetrics.fenceRulesSpacing);

    m_fenceCard = new TrayCard(cards::kTab);
    // Both cards ignore their preferred width and have stretch 1, so they share the row equally
    // whatever they contain. A row 814 wide, less the spacing of 14, gives each card 400.
    m_fenceCard->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QHBoxLayout *fenceHeader = cardHeaderRow(m_fenceCard, QStringLiteral("Workspace Fence"));
    m_fenceCount = countBadge();
    fenceHeader->addWidget(m_fenceCount, 0, Qt::AlignVCenter);
    fenceHeader->addStretch(1);
    m_addFolder = new QuietSecondaryButton(QStringLiteral("Add Folder"), buttons::kQuietRow);
    connect(m_addFolder, &QAbstractButton::clicked, this, &FirewallTabView::pickFolderForRoot);
    fenceHeader->addWidget(m_addFolder, 0, Qt::AlignVCenter);
    m_fenceList = new KeyedRowList(dividers::kCardInset);
    // The same path may occur more than once in the policy. Keeping duplicates gives each
    // occurrence a row, so the rows agree with the count badge and with the index used to fill
    // them.
    m_fenceList->setDuplicatesKept(true);
    m_fenceCard->contentLayout()->addWidget(m_fenceList);
    m_fenceEmpty = emptyText(kFenceEmptyNote);
    m_fenceCard->contentLayout()->addWidget(m_fenceEmpty);
    // Top alignment lets each card keep its own height, so a short list isn't stretched to match a
    // long one beside it.
    h->addWidget(m_fenceCard, 1, Qt::AlignTop);

    auto *rulesCard = new TrayCard(cards::kTab);
    rulesCard->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QHBoxLayout *rulesHeader = cardHeaderRow(rulesCard, QStringLiteral("Allowlist Rules"));
    m_ruleCount = countBadge();
    rulesHeader->addWidget(m_ruleCount, 0, Qt::AlignVCenter);
    rulesHeader->addStretch(1);
    m_ruleList = new KeyedRowList(dividers::kCardInset);
    m_ruleList->setDuplicatesKept(true);
    rulesCard->contentLayout()->addWidget(m_ruleList);
    m_ruleEmpty = emptyText(kRulesEmptyNote);
    rulesCard->contentLayout()->addWidget(m_ruleEmpty);
    h->addWidget(rulesCard, 1, Qt::AlignTop);
    column->addWidget(m_fenceRow);
}

// Copies the store's state into the widgets and reads nothing back from them, so it can run at any
// time after construction and any number of times.
void FirewallTabView::sync()
{
    const PolicyConfig policy = m_state.policy();
    const std::optional<GantrixStatusPayload> &status = m_state.status();
    m_dial->setMode(policy.mode);
    m_dial->setPolicy(policy);

    for (const firewall::SwitchEntry &entry : firewall::switchEntries())
        m_switches.value(entry.which)->setOn(firewall::switchValue(policy, entry.which));
    // Without a status both of the first arguments are false; the short circuit keeps an empty
    // optional from being dereferenced.
    const bool kernel = firewall::kernelActive(status.has_value(), status && status->sandboxAvailable, policy);
    m_kernelBadge->setVisible(kernel);
    // The kernel icon follows the same computed result as its badge, not the switch's position.
    // The Touch ID icon follows its policy flag alone.
    m_icons.value(PolicySwitch::kernelSandbox)
        ->setColor(kernel ? toneColors(SoftTone::success).ink : GantrixTheme::muted());
    m_icons.value(PolicySwitch::touchIdCritical)
        ->setColor(policy.requireTouchIdCritical ? toneColors(SoftTone::info).ink : GantrixTheme::muted());

    // Needs both a status and a repository policy inside it. The block below may dereference the
    // two only because of this test.
    const bool hasRepoPolicy = status && status->repoPolicy;
    m_repoBadge->setVisible(hasRepoPolicy);
    m_repoLine->setVisible(hasRepoPolicy);
    m_repoHint->setVisible(!hasRepoPolicy);
    if (hasRepoPolicy) {
        m_repoLine->setText(firewall::repoPolicySummaryLine(*status->repoPolicy, homeOf(m_state)));
        m_repoLine->setToolTip(plainToolTip(status->repoPolicy->path));
    }
    syncFence();
    syncRules();
    syncEmptyNotes();
}

// Only the wording changes here; whether a note is visible is decided by syncFence and syncRules
// from the length of their lists.
void FirewallTabView::syncEmptyNotes()
{
    m_fenceEmpty->setText(tabparts::listNote(m_state, kFenceEmptyNote));
    m_ruleEmpty->setText(tabparts::listNote(m_state, kRulesEmptyNote));
}

void FirewallTabView::syncFence()
{
    // Rows are filled later, as they come into view, so the fill function captures its own copy of
    // this list and of the home path. The keys are made from the same copy, which makes index i
    // mean the same folder in both.
    const QList<QString> roots = m_state.policy().allowedRoots;
    // Made as they scroll into view (a fence can hold hundreds of folders).
    m_fenceList->setLazyRowsOf<FenceRowView>(
        QStringList(roots.begin(), roots.end()),
        [this] { return new FenceRowView([this](const QString &root) { m_state.removeAllowedRoot(root); }); },
        [roots, home = homeOf(m_state)](FenceRowView *row, qsizetype i) { row->setRoot(roots[i], home); });
    // The list and its note are never shown together: with three folders the list is visible and
    // the badge reads 3, with none the note takes the list's place and the badge gets 0.
    m_fenceList->setVisible(!roots.isEmpty());
    m_fenceEmpty->setVisible(roots.isEmpty());
    m_fenceCount->setCount(int(roots.size()));
}

void FirewallTabView::syncRules()
{
    const QList<AllowRule> rules = m_state.policy().allowRules;
    // The ids are collected in the order of the rules, because the fill function uses a key's
    // position as the index into its captured copy of the rules.
    QStringList keys;
    for (const AllowRule &r : rules)
        keys.append(r.id);
    m_ruleList->setLazyRowsOf<RuleRowView>(
        keys, [this] { return new RuleRowView([this](const QString &id) { m_state.removeAllowRule(id); }); },
        [rules](RuleRowView *row, qsizetype i) { row->setRule(rules[i]); });
    m_ruleList->setVisible(!rules.isEmpty());
    m_ruleEmpty->setVisible(rules.isEmpty());
    m_ruleCount->setCount(int(rules.size()));
}

void FirewallTabView::runSimulation()
{
    const QString command = firewall::trimmedSimulationCommand(m_field->text());
    // An empty command is dropped without a message. The Simulate button is disabled in that
    // state, but the Return key isn't.
    if (command.isEmpty())
        return;
    // A command from the field has no agent behind it, so it is sent under the fixed client for
    // typed input.
    m_state.simulateThreat(command, QString::fromLatin1(firewall::kTypedSimulationClient));
}

void FirewallTabView::pickFolderForRepoPolicy()
{
    // The dialog belongs to the window and the call ends on the store: the shell may replace
    // this tab while the dialog is open.
    AppState &state = m_state;
    const std::optional<QString> folder = platform::FileDialogs::current().chooseFolder(window(),
        QStringLiteral("Choose the repository for gantrix.toml"), QStringLiteral("Create gantrix.toml"), QString());
    // No value or an empty path means that no folder was chosen, and the store is left alone.
    if (folder && !folder->isEmpty())
        state.initRepoPolicy(*folder);
}

void FirewallTabView::pickFolderForRoot()
{
    // The store reference is taken before the dialog opens for the same reason as in
    // pickFolderForRepoPolicy: after the dialog returns, this tab may be gone, so no member may be
    // used below.
    AppState &state = m_state;
    const std::optional<QString> folder = platform::FileDialogs::current().chooseFolder(
        window(), QStringLiteral("Choose a workspace fence folder"), QStringLiteral("Add Fence Root"), QString());
    if (folder && !folder->isEmpty())
        state.addAllowedRoot(*folder);
}

QList<QAbstractButton *> FirewallTabView::fenceRemoveButtons() const
{
    // Passing a member pointer lets the list collect one part from its rows while the row class
    // itself stays private to this source.
    return m_fenceList->partsOf(&FenceRowView::remove);
}

QList<QAbstractButton *> FirewallTabView::ruleRemoveButtons() const
{
    return m_ruleList->partsOf(&RuleRowView::remove);
}

QList<GantrixLabel *> FirewallTabView::fencePathLabels() const
{
    // These labels hold the home-abbreviated path; the full one is in their tooltip.
    return m_fenceList->partsOf(&FenceRowView::path);
}

QList<SoftBadge *> FirewallTabView::ruleScopeBadges() const
{
    return m_ruleList->partsOf(&RuleRowView::scope);
}

} // namespace gantrix
