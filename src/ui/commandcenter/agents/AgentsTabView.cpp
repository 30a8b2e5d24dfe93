/*
 * Builds the tab that lists AI agents and third-party MCP servers and turns their switches and
 * buttons into calls on AppState. The constructor builds the header and cards once, from top to
 * bottom, then connects AppState's change signals to the sync methods, which read the state again
 * and push it into the widgets. A row view keeps a copy of the agent or server it shows and sends
 * that copy with its signals, so a flip travels from the switch through the row to AppState. Count
 * badges and logos may be replaced by new widgets along the way, so the pointers to them must be
 * updated each time.
 */
#include "ui/commandcenter/agents/AgentsTabView.h"

#include "core/commandcenter/agents/AgentsRules.h"
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/TabParts.h"
#include "core/store/AppState.h"
#include "core/engine/EngineBridge.h"
#include "ui/foundation/PopoverSwitch.h"
#include "core/platform/AccessibilitySettings.h"
#include "core/platform/Paths.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace gantrix {

namespace {

using tabparts::cardHeader;
using tabparts::emptyText;
using tabparts::homeOf;

// Spacings and sizes of the tab, held in one unnamed constant. The header values are also used in
// the arithmetic of contentWidthDidChange, so changing one of them moves the width at which the
// header breaks into two lines.
constexpr struct
{
    int blockSpacing = 12;
    int titleSpacing = 3;
    int headerWideSpacing = 12;
    int headerMinimumGap = 8; // the spacer between the title block and the button, on one line
    int headerNarrowSpacing = 10;
    int mcpBadgeMinimumGap = 4;
    int rowSpacing = 12;
    int textLineSpacing = 2;
    int nameLineSpacing = 6;
    int disclosureGroupSpacing = 10;
    int disclosurePaddingX = 8;
    int disclosurePaddingY = 6;
    int disclosureSpacing = 7;
    double disclosureRadius = 7;
} kMetrics{};

constexpr TextStyle kDisclosureText{11.5, QFont::Medium, -0.08};
constexpr AgentLogoStyle kAgentLogo{.tileSize = 26};
constexpr SymbolStyle kRowChevron{.pointSize = 10, .box = 12};

const QString kAgentsEmptyNote = QStringLiteral("No supported AI coding clients detected in your home directory yet.");
const QString kMcpEmptyNote = QStringLiteral("No third-party MCP servers discovered in your AI agent configs yet. "
                                             "Configure servers like GitHub, Postgres, or Playwright to proxy them "
                                             "through corvantix.");

// Starts without text, as the sync methods set the number later through setCount. The card headers
// take the outlined form and the disclosure button asks for the plain one.
SoftBadge *countBadge(QWidget *parent = nullptr, bool bordered = true)
{
    return new SoftBadge(
        QString(), SoftTone::neutral, bordered ? badges::kSmallCount : badges::kSmallCountPlain, parent);
}

// Count badges that change their outline are rebuilt in place (the badge takes its outline once).
SoftBadge *replaceCountBadge(SoftBadge *old, const agents::CountBadge &look)
{
    // The badge's outline is remembered in the dynamic property "bordered", which is set below.
    // Pass in only badges made by this function: on one from countBadge the property is missing
    // and would read as false. A null badge or a changed outline goes on to build a new one.
    if (old && old->property("bordered").toBool() == look.bordered) {
        old->setText(look.text);
        old->setTone(look.tone);
        return old;
    }
    // Built without a parent. When an old badge is replaced, the layout adopts the new one; when
    // old is null, the caller has to add the result to a layout.
    auto *badge = new SoftBadge(look.text, look.tone, look.bordered ? badges::kSmallDotBordered : badges::kSmallDot);
    badge->setProperty("bordered", look.bordered);
    if (old) {
        // replaceWidget also searches nested layouts and hands back the layout item of the old
        // badge, which now belongs to the caller. Deleting it frees the item and not the badge.
        if (QLayout *layout = old->parentWidget() ? old->parentWidget()->layout() : nullptr)
            delete layout->replaceWidget(old, badge);
        // deleteLater waits for the event loop, and until then the old badge is still a child of
        // the row. Hiding it now keeps it from being drawn over its successor.
        old->hide();
        old->deleteLater();
    }
    return badge;
}

// Text column shared by the agent and server rows: a first line of name and badges over a
// second line of mono text.
struct TextColumn
{
    // The caller must add this widget to a layout, which gives it a parent. It owns firstLine
    // through its own layout.
    QWidget *widget;
    QHBoxLayout *firstLine;
};

TextColumn textColumn()
{
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kMetrics.textLineSpacing);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kMetrics.nameLineSpacing);
    v->addLayout(line);
    // With an ignored width the column's content has no say in how wide the row is. The column
    // takes what the logo, button and switch leave over, so a long path is cut instead of widening
    // the tab.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return {column, line};
}

// The ignored width lets the label become narrower than its text, which is when the elide mode
// takes effect.
GantrixLabel *elidedLabel(GantrixType style, Qt::TextElideMode mode, std::optional<DynamicColor> color = {})
{
    auto *label = new GantrixLabel(QString(), style, std::move(color));
    label->setElideMode(mode);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Takes the logo pointer by reference and leaves it on the new badge. The id and the active state
// are stored on the badge as properties, so that logoMatches can tell later whether a swap is
// needed at all.
void swapLogo(QBoxLayout *row, QWidget *&logo, const QString &agentId, bool active)
{
    auto *next = new AgentLogoBadge(agentId, active, kAgentLogo);
    next->setProperty("agentId", agentId);
    next->setProperty("active", active);
    if (logo) {
        delete row->replaceWidget(logo, next);
        logo->hide();
        logo->deleteLater();
    } else {
        // The row constructors add the text column and the controls but no logo, so the first one
        // goes in at index 0, ahead of them.
        row->insertWidget(0, next, 0, Qt::AlignVCenter);
    }
    logo = next;
}

// A null logo gives false, so the first setAgent or setServer on a row creates one.
bool logoMatches(const QWidget *logo, const QString &agentId, bool active)
{
    return logo && logo->property("agentId").toString() == agentId && logo->property("active").toBool() == active;
}

// "Other supported agents": a chevron, the label and a count, on a hover fill.
class DisclosureButton : public TactilePressButton
{
public:
    explicit DisclosureButton(QWidget *parent = nullptr)
        : TactilePressButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Asks Qt for the HoverEnter and HoverLeave events that event() turns into repaints.
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kMetrics.disclosurePaddingX, kMetrics.disclosurePaddingY, kMetrics.disclosurePaddingX,
            kMetrics.disclosurePaddingY);
        row->setSpacing(kMetrics.disclosureSpacing);
        chevron = new SymbolLabel(QStringLiteral("chevron.right"), kRowChevron, GantrixTheme::muted());
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        auto *label
            = new GantrixLabel(QStringLiteral("Other supported agents"), GantrixType::detail, GantrixTheme::muted());
        label->setFont(gantrixFont(kDisclosureText));
        row->addWidget(label, 0, Qt::AlignVCenter);
        count = countBadge(nullptr, false);
        row->addWidget(count, 0, Qt::AlignVCenter);
        row->addStretch(1);
        // Lets a press on the chevron, the label or the count reach the button itself. This has to
        // follow the addWidget calls, since findChildren sees only the children that exist by now.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setExpanded(bool expanded)
    {
        chevron->setName(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    }

    // The content is made of child widgets, so both size hints come from the layout and not from a
    // button text.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

    SymbolLabel *chevron;
    SoftBadge *count;

protected:
    // Replaces the base class's painting. Only the hover fill is drawn here, and the child widgets
    // paint themselves on top of it.
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(GantrixTheme::hoverBg().resolve(this));
        p.drawRoundedRect(QRectF(rect()), kMetrics.disclosureRadius, kMetrics.disclosureRadius);
    }
    bool event(QEvent *e) override
    {
        // The fill depends on underMouse(), so the button must be repainted whenever the pointer
        // enters or leaves. The event still goes on to the base class.
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return TactilePressButton::event(e);
    }
};

// Returns the row and hands its switch out through toggle. The row owns the switch; the caller
// connects it and keeps its value up to date.
QWidget *defaultsRow(const QString &title, const QString &description, PopoverSwitch *&toggle)
{
    auto *row = new TactileRow(tactilerows::kListRow, true);
    // Relies on TactileRow using a box layout. The cast is not checked at run time, so a different
    // layout class there would break it.
    auto *h = static_cast<QBoxLayout *>(row->layout());
    h->setSpacing(kMetrics.rowSpacing);
    auto *col = new QWidget;
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kMetrics.textLineSpacing);
    v->addWidget(new GantrixLabel(title, GantrixType::bodyMedium));
    auto *detail = new GantrixLabel(description, GantrixType::detail);
    detail->setWordWrap(true);
    v->addWidget(detail);
    h->addWidget(col, 1);
    toggle = new PopoverSwitch;
    toggle->setAccessibleName(title);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// ---- Agent row ----

AgentRowView::AgentRowView(QWidget *parent)
    : QWidget(parent)
{
    // The row's inner layout is kept in a member because setAgent puts the logo into it later and
    // swaps it there.
    m_row = fillWithTactileRow(this, tactilerows::kListRow, kMetrics.rowSpacing);

    const TextColumn text = textColumn();
    m_name = elidedLabel(GantrixType::bodyMedium, Qt::ElideRight);
    // Undoes the ignored width from elidedLabel, so the name asks for its own width. The badges
    // then follow right after it, and the stretch at the end of the line takes the rest.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    text.firstLine->addWidget(m_name, 0, Qt::AlignVCenter);
    m_protected = new SoftBadge(QStringLiteral("Protected"), SoftTone::success, badges::kSmallDot);
    text.firstLine->addWidget(m_protected, 0, Qt::AlignVCenter);
    m_hook = new SoftBadge(QStringLiteral("Hook"), SoftTone::info, badges::kSmall);
    text.firstLine->addWidget(m_hook, 0, Qt::AlignVCenter);
    text.firstLine->addStretch(1);
    m_path = elidedLabel(GantrixType::monoSmall, Qt::ElideMiddle, GantrixTheme::placeholder());
    // textColumn() gives the widget a QVBoxLayout, which makes this cast valid. The path lands
    // under the line of name and badges.
    static_cast<QVBoxLayout *>(text.widget->layout())->addWidget(m_path);
    m_row->addWidget(text.widget, 1);

    m_addHook = new QuietSecondaryButton(QStringLiteral("Add Hook"), buttons::kQuietRow);
    m_row->addWidget(m_addHook, 0, Qt::AlignVCenter);
    m_switch = new PopoverSwitch;
    m_row->addWidget(m_switch, 0, Qt::AlignVCenter);

    // m_agent is read when the signal fires and not when it is connected, so a row that has been
    // given another agent reports the one it shows now.
    connect(m_switch, &PopoverSwitch::flipRequested, this, [this](bool on) { emit flipRequested(m_agent, on); });
    connect(m_addHook, &QAbstractButton::clicked, this, [this] { emit addHookRequested(m_agent); });
}

void AgentRowView::setAgent(const AgentDetail &agent, const QString &home)
{
    // m_hasAgent covers the first call: an agent equal to the default-built m_agent would
    // otherwise return here and leave the row without logo or text.
    if (m_hasAgent && agent == m_agent)
        return;
    m_agent = agent;
    m_hasAgent = true;
    const agents::AgentRowFeatures f = agents::agentRowFeatures(agent);
    // The logo is a whole widget, so it is rebuilt only when the id or the active state differs. A
    // change of name or path alone keeps it.
    if (!logoMatches(m_logo, agent.id, f.logoActive))
        swapLogo(m_row, m_logo, agent.id, f.logoActive);
    m_name->setText(agent.name);
    m_name->setToolTip(plainToolTip(agent.name));
    m_protected->setVisible(f.protectedBadge);
    m_hook->setVisible(f.hookBadge);
    // The label shows the path with the home directory abbreviated, while the tooltip below keeps
    // it in full.
    m_path->setText(paths::abbreviateHome(agent.configPath, home));
    m_path->setToolTip(plainToolTip(agent.configPath));
    m_addHook->setVisible(f.addHook);
    m_addHook->setToolTip(plainToolTip(agents::addHookHelp(agent.name)));
    m_switch->setAccessibleName(agent.name);
    m_switch->setOn(f.switchOn);
}

// ---- MCP server row ----

McpServerRowView::McpServerRowView(QWidget *parent)
    : QWidget(parent)
{
    m_row = fillWithTactileRow(this, tactilerows::kListRow, kMetrics.rowSpacing);

    const TextColumn text = textColumn();
    m_name = elidedLabel(GantrixType::bodyMedium, Qt::ElideRight);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    text.firstLine->addWidget(m_name, 0, Qt::AlignVCenter);
    m_agentBadge = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallBordered);
    text.firstLine->addWidget(m_agentBadge, 0, Qt::AlignVCenter);
    m_proxiedBadge = new SoftBadge(QStringLiteral("Proxied"), SoftTone::success, badges::kSmallDot);
    text.firstLine->addWidget(m_proxiedBadge, 0, Qt::AlignVCenter);
    text.firstLine->addStretch(1);
    m_subtitle = elidedLabel(GantrixType::monoSmall, Qt::ElideMiddle, GantrixTheme::placeholder());
    static_cast<QVBoxLayout *>(text.widget->layout())->addWidget(m_subtitle);
    m_row->addWidget(text.widget, 1);

    m_switch = new PopoverSwitch;
    m_row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // As in the agent row, the server sent is the one the row holds at the time of the flip.
    connect(m_switch, &PopoverSwitch::flipRequested, this, [this](bool on) { emit flipRequested(m_server, on); });
}

void McpServerRowView::setServer(const DiscoveredMcpServer &server, bool busy, const QString &home)
{
    // Must stay ahead of the early return. The busy state is not part of the server, so a row
    // whose server is unchanged still has to enable or disable its switch.
    m_switch->setEnabled(!busy);
    if (m_hasServer && server == m_server)
        return;
    m_server = server;
    m_hasServer = true;
    // The proxied flag serves as the logo's active state, so wrapping or unwrapping a server swaps
    // the logo as well as showing or hiding the badge.
    if (!logoMatches(m_logo, server.agentId, server.proxied))
        swapLogo(m_row, m_logo, server.agentId, server.proxied);
    m_name->setText(server.serverName);
    m_name->setToolTip(plainToolTip(server.serverName));
    m_agentBadge->setText(server.agentName);
    m_proxiedBadge->setVisible(server.proxied);
    m_subtitle->setText(agents::mcpSubtitle(server, home));
    m_subtitle->setToolTip(plainToolTip(agents::mcpSubtitleHelp(server)));
    m_switch->setAccessibleName(server.serverName);
    m_switch->setOn(server.proxied);
}

// ---- The tab ----

AgentsTabView::AgentsTabView(AppState &state, QWidget *parent)
    : CommandTabView(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.blockSpacing);
    // The order of these calls is the order on screen. They also create the widgets that the sync
    // methods use, so all of them must run before the first sync.
    buildHeader(column);
    column->addWidget(new tabparts::EngineNotice(m_state));
    buildAgentsCard(column);
    buildDefaultsCard(column);
    buildMcpCard(column);
    buildDisclosure(column);
    column->addStretch(1);

    // Agents and servers both come out of the one status, so each change of it refreshes the two
    // agent lists, the server list and the notes for empty lists.
    connect(&m_state, &AppState::statusChanged, this, [this] {
        syncAgents();
        syncMcp();
        syncEmptyNotes();
    });
    connect(&m_state, &AppState::statusUnavailableChanged, this, &AgentsTabView::syncEmptyNotes);
    // The busy id can change while the status stays the same. The sync then passes every row an
    // equal server, and setServer does no more than update the switch's enabled state.
    connect(&m_state, &AppState::busyMcpServerIdChanged, this, &AgentsTabView::syncMcp);
    connect(&m_state, &AppState::installWithRulesChanged, this, &AgentsTabView::syncDefaults);
    connect(&m_state, &AppState::installHooksChanged, this, &AgentsTabView::syncDefaults);
    // The signals report only later changes, so the current state is read once here.
    syncAgents();
    syncDefaults();
    syncMcp();
    syncEmptyNotes();
    // Gives the header its spacing and the button its alignment, which buildHeader leaves open,
    // and picks the direction for the present width.
    contentWidthDidChange(contentWidth());
}

void AgentsTabView::buildHeader(QVBoxLayout *column)
{
    auto *header = new QWidget;
    // A plain QBoxLayout, since contentWidthDidChange turns it between a row and a column.
    m_header = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_header->setContentsMargins(0, 0, 0, 0);

    m_titleBlock = new QWidget;
    auto *title = new QVBoxLayout(m_titleBlock);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(kMetrics.titleSpacing);
    auto *heading = new GantrixLabel(QStringLiteral("AI Agents"), GantrixType::pageTitle);
    // The object names "title" and "subtitle" are how contentWidthDidChange finds these labels
    // again. Renaming one here alone would make its lookup return null.
    heading->setObjectName(QStringLiteral("title"));
    title->addWidget(heading);
    auto *subtitle = new GantrixLabel(QStringLiteral("Enable corvantix for any installed AI coding client. Existing "
                                                     "configs are backed up before every change."),
        GantrixType::detail);
    subtitle->setWordWrap(true);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    title->addWidget(subtitle);

    m_copyButton = new QuietSecondaryButton(QStringLiteral("Copy MCP JSON"), buttons::kQuiet);
    connect(m_copyButton, &QAbstractButton::clicked, this, &AgentsTabView::copyManualConfig);

    m_header->addWidget(m_titleBlock, 1);
    m_header->addWidget(m_copyButton, 0);
    column->addWidget(header);
}

void AgentsTabView::contentWidthDidChange(qreal width)
{
    // Wide when the title block at its ideal width (the subtitle on one line), the spacer with
    // the row's spacing on both sides of it, and the button all fit side by side.
    const auto *subtitle = m_titleBlock->findChild<GantrixLabel *>(QStringLiteral("subtitle"));
    const auto *title = m_titleBlock->findChild<GantrixLabel *>(QStringLiteral("title"));
    // The subtitle wraps, so its size hint need not be its width on one line; the font is asked
    // instead. Rounding up keeps a fraction of a pixel from being lost in the test below.
    const int textWidth = int(std::ceil(QFontMetricsF(subtitle->font()).horizontalAdvance(subtitle->text())));
    const int blockWidth = std::max(textWidth, title->sizeHint().width());
    // Example: with a text block of 520 and a button of 110, the header needs 520 + 2 * 12 + 8 +
    // 110 = 662. A width of exactly 662 is still wide, and 661 stacks the button under the text.
    m_headerWide
        = blockWidth + 2 * kMetrics.headerWideSpacing + kMetrics.headerMinimumGap + m_copyButton->sizeHint().width()
        <= width;
    if (m_headerWide) {
        m_header->setDirection(QBoxLayout::LeftToRight);
        m_header->setSpacing(kMetrics.headerWideSpacing);
        m_header->setAlignment(m_copyButton, Qt::AlignBottom | Qt::AlignRight);
    } else {
        m_header->setDirection(QBoxLayout::TopToBottom);
        m_header->setSpacing(kMetrics.headerNarrowSpacing);
        // With an alignment set, the button keeps its own width at the left instead of stretching
        // across the column.
        m_header->setAlignment(m_copyButton, Qt::AlignLeft);
    }
}

void AgentsTabView::buildAgentsCard(QVBoxLayout *column)
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *row = nullptr;
    QWidget *header = cardHeader(QStringLiteral("Detected on this computer"), &row);
    m_agentCount = countBadge();
    row->addWidget(m_agentCount, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Made through replaceCountBadge even the first time, so that it carries the "bordered"
    // property later calls compare. The count of 0 lasts until the constructor calls syncAgents.
    m_protection = replaceCountBadge(nullptr, agents::protectionBadge(0));
    row->addWidget(m_protection, 0, Qt::AlignVCenter);
    card->setHeader(header);

    m_agentList = new KeyedRowList(dividers::kPastRowIcon);
    // Entries that share an id each keep a row, which keeps the list in step with the count badge,
    // since that counts every entry.
    m_agentList->setDuplicatesKept(true);
    card->contentLayout()->addWidget(m_agentList);
    // The note sits in the same card as the list, and syncAgents shows exactly one of the two.
    m_agentsEmpty = emptyText(kAgentsEmptyNote);
    card->contentLayout()->addWidget(m_agentsEmpty);
    card->setFooter(
        tabparts::cardFooter(QStringLiteral("Restart or reload MCP servers in each agent after toggling.")));
    column->addWidget(card);
}

void AgentsTabView::buildDefaultsCard(QVBoxLayout *column)
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *row = nullptr;
    QWidget *header = cardHeader(QStringLiteral("When Enabling an Agent"), &row);
    row->addStretch(1);
    card->setHeader(header);
    auto *content = card->contentLayout();
    content->addWidget(defaultsRow(QStringLiteral("Install concise corvantix usage rules"),
        QStringLiteral("Guides agents to batch parallel commands and use zero-spawn search tools."), m_rulesSwitch));
    content->addWidget(new GroupDivider(dividers::kCardInset));
    content->addWidget(defaultsRow(QStringLiteral("Install native shell enforcement hooks"),
        QStringLiteral("Intercepts native Bash & terminal commands in Claude Code, Cursor, Codex, Antigravity, and "
                       "Windsurf with live firewall & HUD protection."),
        m_hooksSwitch));
    // The connections come after the two defaultsRow calls, which are what fills in the switch
    // pointers. A flip only sets the value in AppState; syncDefaults brings the stored value back
    // to the switch.
    connect(m_rulesSwitch, &PopoverSwitch::flipRequested, this, [this](bool on) { m_state.setInstallWithRules(on); });
    connect(m_hooksSwitch, &PopoverSwitch::flipRequested, this, [this](bool on) { m_state.setInstallHooks(on); });
    column->addWidget(card);
}

void AgentsTabView::buildMcpCard(QVBoxLayout *column)
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *row = nullptr;
    QWidget *header = cardHeader(QStringLiteral("Third-Party MCP Servers"), &row);
    m_mcpCount = countBadge();
    row->addWidget(m_mcpCount, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The stretch before this can shrink to nothing. The fixed spacing still holds the proxy badge
    // off the title and count when the card is narrow.
    row->addSpacing(kMetrics.mcpBadgeMinimumGap);
    m_proxied = replaceCountBadge(nullptr, agents::proxyBadge(0));
    row->addWidget(m_proxied, 0, Qt::AlignVCenter);
    card->setHeader(header);

    m_mcpList = new KeyedRowList(dividers::kPastRowIcon);
    m_mcpList->setDuplicatesKept(true);
    card->contentLayout()->addWidget(m_mcpList);
    m_mcpEmpty = emptyText(kMcpEmptyNote);
    card->contentLayout()->addWidget(m_mcpEmpty);
    card->setFooter(
        tabparts::cardFooter(QStringLiteral("Wrapped MCP servers route tool calls through corvantix for policy "
                                            "enforcement, secret scrubbing, and output compression.")));
    column->addWidget(card);
}

void AgentsTabView::buildDisclosure(QVBoxLayout *column)
{
    m_disclosureGroup = new QWidget;
    auto *v = new QVBoxLayout(m_disclosureGroup);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kMetrics.disclosureGroupSpacing);
    auto *button = new DisclosureButton;
    // DisclosureButton is known only inside this file, so the member has a more general type.
    // setShowUndetected casts it back, so nothing but a DisclosureButton may be stored here.
    m_disclosure = button;
    m_undetectedCount = button->count;
    v->addWidget(button);
    m_undetectedCard = new TrayCard(cards::kTab);
    m_undetectedList = new KeyedRowList(dividers::kPastRowIcon);
    m_undetectedList->setDuplicatesKept(true);
    m_undetectedCard->contentLayout()->addWidget(m_undetectedList);
    // Starts folded, to match the right-pointing chevron the button is built with.
    m_undetectedCard->setVisible(false);
    v->addWidget(m_undetectedCard);
    connect(button, &QAbstractButton::clicked, this, [this] { setShowUndetected(!m_showUndetected); });
    column->addWidget(m_disclosureGroup);
}

// Changes the flag, the chevron and the card together. Go through this method rather than showing
// the card directly, or the next click would toggle from a stale flag.
void AgentsTabView::setShowUndetected(bool show)
{
    m_showUndetected = show;
    static_cast<DisclosureButton *>(m_disclosure)->setExpanded(show);
    m_undetectedCard->setVisible(show);
}

QWidget *AgentsTabView::undetectedCard() const
{
    return m_undetectedCard;
}

// Shared by the detected and the undetected list. It hands over one key per agent, a function that
// makes a row and one that fills row i from agents[i], so the keys must stay in the same order as
// the agents.
void AgentsTabView::syncAgentList(KeyedRowList *list, const QList<AgentDetail> &agents)
{
    QStringList keys;
    for (const AgentDetail &a : agents)
        keys.append(a.id);
    // Made as they scroll into view; the lists are held by value for the rows made later.
    list->setLazyRowsOf<AgentRowView>(
        keys,
        [this] {
            // The connections are made once, when the row is created. The handlers act on the
            // agent the signal carries, so refilling a row needs no new connection.
            auto *row = new AgentRowView;
            connect(row, &AgentRowView::flipRequested, this,
                [this](const AgentDetail &agent, bool enable) { m_state.toggleAgent(agent, enable); });
            connect(row, &AgentRowView::addHookRequested, this,
                [this](const AgentDetail &agent) { m_state.addAgentHooks(agent); });
            return row;
        },
        [agents, home = homeOf(m_state)](AgentRowView *row, qsizetype i) { row->setAgent(agents[i], home); });
}

void AgentsTabView::syncAgents()
{
    // Without a status the list is empty, so both lists clear, the note appears and the disclosure
    // group is hidden.
    const QList<AgentDetail> all = m_state.status() ? m_state.status()->agentDetails : QList<AgentDetail>{};
    const agents::AgentPartition parts = agents::partitionAgents(all);
    syncAgentList(m_agentList, parts.shown);
    m_agentList->setVisible(!parts.shown.isEmpty());
    m_agentsEmpty->setVisible(parts.shown.isEmpty());
    m_agentCount->setCount(int(parts.shown.size()));
    // Always store the result: if the outline changed, the old badge is already waiting for
    // deletion. The number comes from AppState's own connected count and not from the partition
    // above.
    m_protection = replaceCountBadge(m_protection, agents::protectionBadge(m_state.connectedAgentCount()));

    syncAgentList(m_undetectedList, parts.undetected);
    m_undetectedCount->setCount(int(parts.undetected.size()));
    // Hides the button and its card as one and leaves m_showUndetected alone, so a group that was
    // open is open again when undetected agents return.
    m_disclosureGroup->setVisible(!parts.undetected.isEmpty());
}

// Sets only the wording, which listNote chooses from the state and the tab's own note. Whether a
// note is visible is decided in syncAgents and syncMcp.
void AgentsTabView::syncEmptyNotes()
{
    m_agentsEmpty->setText(tabparts::listNote(m_state, kAgentsEmptyNote));
    m_mcpEmpty->setText(tabparts::listNote(m_state, kMcpEmptyNote));
}

void AgentsTabView::syncDefaults()
{
    m_rulesSwitch->setOn(m_state.installWithRules());
    m_hooksSwitch->setOn(m_state.installHooks());
}

void AgentsTabView::syncMcp()
{
    const QList<DiscoveredMcpServer> servers
        = m_state.status() ? m_state.status()->mcpServers : QList<DiscoveredMcpServer>{};
    QStringList keys;
    for (const DiscoveredMcpServer &s : servers)
        keys.append(s.id);
    // The servers and the busy id are captured by value, so a row made later shows the state of
    // this sync. Only rows whose server id equals the busy id get a disabled switch; with no busy
    // id, all of them are enabled.
    m_mcpList->setLazyRowsOf<McpServerRowView>(
        keys,
        [this] {
            auto *row = new McpServerRowView;
            connect(row, &McpServerRowView::flipRequested, this,
                [this](const DiscoveredMcpServer &server, bool wrap) { m_state.toggleMcpProxy(server, wrap); });
            return row;
        },
        [servers, busy = m_state.busyMcpServerId(), home = homeOf(m_state)](
            McpServerRowView *row, qsizetype i) { row->setServer(servers[i], busy && *busy == servers[i].id, home); });
    m_mcpList->setVisible(!servers.isEmpty());
    m_mcpEmpty->setVisible(servers.isEmpty());
    m_mcpCount->setCount(int(servers.size()));
    // With three servers of which one is proxied, the count badge shows 3 and this one is built
    // from proxyBadge(1). As with m_protection, the returned pointer must be kept.
    m_proxied = replaceCountBadge(m_proxied, agents::proxyBadge(agents::proxiedCount(servers)));
}

void AgentsTabView::copyManualConfig()
{
    // The binary path is asked for at each click, so the copied text follows the path of that
    // moment.
    m_state.copyToClipboard(
        agents::manualMcpConfig(EngineBridge::shared().binaryPath()), QStringLiteral("manual MCP config"));
}

QList<AgentRowView *> AgentsTabView::agentRows() const
{
    // The type named here must be the one syncAgentList gives to setLazyRowsOf. The same goes for
    // undetectedRows, whose list is filled by that method too.
    return m_agentList->rowsAs<AgentRowView>();
}

QList<AgentRowView *> AgentsTabView::undetectedRows() const
{
    return m_undetectedList->rowsAs<AgentRowView>();
}

QList<McpServerRowView *> AgentsTabView::mcpRows() const
{
    // Has to match the row type that syncMcp passes to setLazyRowsOf.
    return m_mcpList->rowsAs<McpServerRowView>();
}

} // namespace gantrix
