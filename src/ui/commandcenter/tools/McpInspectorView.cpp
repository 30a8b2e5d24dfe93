/*
 * Lists the MCP events found in AppState's status, one row for each, and shows an empty state
 * instead when there are none. The view stores no events: statusChanged runs refresh, which reads
 * them afresh, counts the proxied servers for the header button and matches rows by event id. A
 * row rebuilds its widgets when its event differs and otherwise renews just its relative time. The
 * header button and the one in the empty state both lead to the Agents tab.
 */
#include "ui/commandcenter/tools/McpInspectorView.h"

#include "core/store/AppState.h"
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixFormat.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

constexpr struct
{
    int proxyButtonLabelSpacing = 4;
    // MCP event row.
    int eventColumnSpacing = 12;
    int eventLineSpacing = 4;
    int titlePriority = 0;
    double clientNameCap = 96;
    int clientNamePriority = 2;
    double reasonMinWidth = 64;
    int reasonPriority = 0;
} kMetrics;

// The MCP row's status column. A word may reach this far into the gap before the title ("Rate
// Limited" is a little wider than the column in this font); a longer one is shortened.
constexpr int kStatusColumn = 86;
// The extra 6 must stay below eventColumnSpacing, since rebuild subtracts it from that gap.
constexpr int kStatusReach = kStatusColumn + 6;

constexpr TextStyle kProxyButtonText = {11.5, QFont::Medium};
constexpr TextStyle kServerText = {11.5, QFont::DemiBold, -0.08};
constexpr TextStyle kTitleDotText = {11.5};
constexpr TextStyle kToolText = {11.5, QFont::Medium, 0, false, true};
constexpr TextStyle kClientText = {11.5, QFont::Medium};

const QString kMcpTrafficEmptyNote = u"No proxied MCP traffic recorded yet"_s;

quint64 nowMs()
{
    return quint64(QDateTime::currentMSecsSinceEpoch());
}

// ---- One MCP event row

// The status word at its size in the fixed column, which every row shares so the titles line
// up. A word longer than the column's reach (an action the engine adds later) is shortened at
// its end, whole in its hover help, rather than widening the column or running into the title.
SoftBadge *statusBadge(const StatusWord &word)
{
    SoftBadge *pill = ToolWidgets::badge({word.label, word.tone, true});
    // The usual case: the word fits, and the badge needs neither shortening nor hover help.
    if (pill->sizeHint().width() <= kStatusReach)
        return pill;
    pill->setToolTip(plainToolTip(word.label));
    QString text = word.label;
    // Drops one character at a time and measures again, stopping at a single character even if
    // that is still too wide. Trimming keeps a space from standing before the ellipsis: "Rate "
    // becomes "Rate…".
    while (text.size() > 1 && pill->sizeHint().width() > kStatusReach) {
        text.chop(1);
        pill->setText(text.trimmed() + u"\u2026"_s);
    }
    return pill;
}

class McpEventRow : public TactileRow
{
public:
    explicit McpEventRow(QWidget *parent = nullptr)
        : TactileRow(tactilerows::kListRow, false, parent)
    {
        // Unchecked cast: TactileRow must have created a QHBoxLayout as its layout.
        m_row = static_cast<QHBoxLayout *>(layout());
    }

    // The time label exists only after a rebuild, hence the order. The text is renewed even for an
    // equal event, because it depends on the current time.
    void apply(const McpTrafficEvent &event)
    {
        if (!m_body || !(event == m_event))
            rebuild(event);
        m_time->setText(GantrixFormat::safeRelativeTimeMs(event.ts, nowMs()));
    }

private:
    void rebuild(const McpTrafficEvent &e)
    {
        m_event = e;
        // freshBody sets m_body, which is added to the row and shown at the end.
        auto *row = new QHBoxLayout(ToolWidgets::freshBody(m_body, this));
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kMetrics.eventColumnSpacing);

        const StatusWord word = mcpStatus(e.action);
        auto *statusFrame = new QWidget;
        // The column and its reach; the title still starts 12 pt after the 86 pt column.
        statusFrame->setFixedWidth(kStatusReach);
        auto *statusBox = new QHBoxLayout(statusFrame);
        statusBox->setContentsMargins(0, 0, 0, 0);
        // Left alignment keeps the badge at its own width instead of stretching it over the whole
        // column.
        statusBox->addWidget(statusBadge(word), 0, Qt::AlignLeft);
        auto *lead = new QHBoxLayout;
        // The frame already uses 6 of the gap, so 12 - 6 = 6 remains: the title starts at 92 + 6 =
        // 98, the same as 86 + 12.
        lead->setSpacing(kMetrics.eventColumnSpacing - (kStatusReach - kStatusColumn));
        lead->addWidget(statusFrame, 0, Qt::AlignTop);
        // The stretch gives this part all the width that the time label at the right leaves.
        row->addLayout(lead, 1);

        auto *col = new QVBoxLayout;
        col->setSpacing(kMetrics.eventLineSpacing);
        auto *title = new MetaLine;
        auto *server = ToolWidgets::line(e.server, gantrixFont(kServerText), GantrixTheme::ink(), Qt::ElideRight, true);
        // Server and tool have no claim on the row before each other: they share it.
        title->addFlexible(server, kMetrics.titlePriority);
        title->addFixed(ToolWidgets::line(u"\u00B7"_s, gantrixFont(kTitleDotText), GantrixTheme::placeholder()));
        auto *tool = ToolWidgets::line(e.tool, gantrixFont(kToolText), GantrixTheme::ink(), Qt::ElideMiddle);
        tool->setToolTip(plainToolTip(mcpToolHelp(e)));
        title->addFlexible(tool, kMetrics.titlePriority);
        col->addWidget(title);
        // Without a preview there is no second line at all, so the row is shorter.
        if (!e.argsPreview.isEmpty()) {
            auto *args = ToolWidgets::line(
                e.argsPreview, gantrixFont(GantrixType::monoSmall), GantrixTheme::muted(), Qt::ElideMiddle, true);
            args->setMinimumWidth(0);
            // A preview can be far longer than the row. Ignoring its size hint keeps it from
            // widening the column; it takes the width there is and is shortened in the middle.
            args->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            col->addWidget(args);
        }
        auto *meta = new MetaLine;
        meta->addFixed(new BrandLogoGlyph(BrandLogoKind::resolve(e.client), brandglyphs::kInline));
        meta->addCapped(
            ToolWidgets::line(e.client, gantrixFont(kClientText), GantrixTheme::muted(), Qt::ElideRight, true),
            kMetrics.clientNameCap, kMetrics.clientNamePriority);
        meta->addFixed(ToolWidgets::line(
            mcpLatencyText(e.latencyMs), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder()));
        // Both badge helpers return an optional, and an empty one adds nothing to the line.
        if (const auto trim = mcpTrimBadge(e.rawBytes, e.sentBytes))
            meta->addFixed(ToolWidgets::badge(*trim));
        if (const auto scrub = mcpScrubBadge(e.secretsScrubbed))
            meta->addFixed(ToolWidgets::badge(*scrub));
        // A missing and an empty reason are treated alike; otherwise a lone dot would end the
        // line.
        if (e.reason && !e.reason->isEmpty()) {
            auto *reason = ToolWidgets::line(u"\u00B7 "_s + *e.reason, gantrixFont(GantrixType::detail),
                GantrixTheme::placeholder(), Qt::ElideRight);
            reason->setToolTip(plainToolTip(*e.reason));
            // Below 64 the reason is hidden altogether instead of being cut to a few letters.
            meta->addHideIfNarrow(reason, kMetrics.reasonMinWidth, kMetrics.reasonPriority);
        }
        col->addWidget(meta);
        lead->addLayout(col, 1);

        m_time = ToolWidgets::line(QString(), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder());
        row->addWidget(m_time, 0, Qt::AlignTop);
        m_row->addWidget(m_body);
        // Needed when a row already on screen is rebuilt, since Qt keeps a child created then
        // hidden until it is shown.
        m_body->show();
    }

    McpTrafficEvent m_event;
    QHBoxLayout *m_row;
    QWidget *m_body = nullptr;
    GantrixLabel *m_time = nullptr;
};

} // namespace

McpInspectorView::McpInspectorView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    const ToolWidgets::ListCard card = ToolWidgets::listCard(u"MCP Tool Traffic"_s);
    m_count = card.count;
    m_headerButton = new QuietSecondaryButton(QString(), buttons::kQuietRowGhost);
    auto *label = new QWidget;
    auto *labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(kMetrics.proxyButtonLabelSpacing);
    // Zero is a placeholder; the refresh that ends the constructor puts in the real count.
    m_headerButtonText = ToolWidgets::line(mcpProxyButtonText(0), gantrixFont(kProxyButtonText), GantrixTheme::ink());
    labelRow->addWidget(m_headerButtonText);
    labelRow->addWidget(new SymbolLabel(u"arrow.right"_s, symbols::kLinkArrow, GantrixTheme::ink()));
    m_headerButton->setContentWidget(label);
    connect(m_headerButton, &QAbstractButton::clicked, this, &McpInspectorView::openAgents);
    card.headerRow->addWidget(m_headerButton);

    // Kept in a member because refreshEmptyNote changes its text later, while the description
    // under it stays fixed.
    m_emptyTitle = ToolWidgets::wrapping(kMcpTrafficEmptyNote, GantrixType::bodyMedium);
    auto *open = new QuietSecondaryButton(u"Open Agents"_s, buttons::kQuietEmptyState);
    connect(open, &QAbstractButton::clicked, this, &McpInspectorView::openAgents);
    m_empty = ToolWidgets::emptyState(m_emptyTitle,
        u"Toggle corvantix Proxy on any third-party MCP server in the Agents tab to inspect tool calls, block risky operations, and scrub leaked secrets."_s,
        open);
    m_list = new KeyedRowList(dividers::kCardInset);
    ToolWidgets::fillListCard(card, m_empty, m_list,
        u"Inspects JSON-RPC tools/call payloads across every corvantix-wrapped MCP server without changing client workflows."_s);
    m_card = card.card;
    column->addWidget(m_card);

    connect(&m_state, &AppState::statusChanged, this, &McpInspectorView::refresh);
    // Touches the empty state's title alone, so the rows need no update.
    connect(&m_state, &AppState::statusUnavailableChanged, this, &McpInspectorView::refreshEmptyNote);
    // Shows a status that was already there before the signals were connected.
    refresh();
}

void McpInspectorView::openAgents()
{
    m_state.visit(CommandTab::Agents);
}

void McpInspectorView::refreshEmptyNote()
{
    m_emptyTitle->setText(tabparts::listNote(m_state, kMcpTrafficEmptyNote));
}

void McpInspectorView::refresh()
{
    refreshEmptyNote();
    // Gives the reference below something lasting to bind to while there is no status; the proxied
    // count then stays 0 as well.
    static const QList<McpTrafficEvent> none;
    const auto &status = m_state.status();
    const QList<McpTrafficEvent> &events = status ? status->mcpEvents : none;
    qsizetype proxied = 0;
    if (status) {
        for (const DiscoveredMcpServer &s : status->mcpServers)
            proxied += s.proxied ? 1 : 0;
    }
    m_headerButtonText->setText(mcpProxyButtonText(proxied));
    // The number in the label can change its width, from 9 to 10 for instance, so the header has
    // to measure the button again.
    m_headerButton->updateGeometry();
    // Bounded so that the size, wider than an int on 64-bit platforms, still fits the badge's
    // parameter.
    m_count->setCount(int(std::min<qsizetype>(events.size(), 1 << 30)));
    m_empty->setVisible(events.isEmpty());
    m_list->setVisible(!events.isEmpty());
    // Ids and events share one order, so events[i] belongs to the row with the i-th id. The lambda
    // holds the list by reference and is meant to be used during this call only.
    m_list->setRowsOf<McpEventRow>(
        ToolWidgets::idsOf(events, [](const McpTrafficEvent &e) { return e.id; }), [] { return new McpEventRow; },
        [&](McpEventRow *row, qsizetype i) { row->apply(events[i]); });
}

} // namespace gantrix
