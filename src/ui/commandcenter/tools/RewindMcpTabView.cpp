#include "ui/commandcenter/tools/RewindMcpTabView.h"

#include "core/store/AppState.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/SegmentedControls.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

constexpr struct
{
    // The content pane's column: the header, the sub-tab switch and the card.
    int elementSpacing = 12;
    // Header: the button beside the title block when both fit with an 8 pt spacer between
    // them, else under it.
    int headerSpacingWide = 12;
    int headerSpacingStacked = 10;
    int headerSpacerMin = 8;
} kMetrics;

} // namespace

RewindMcpTabView::RewindMcpTabView(AppState &state, QWidget *parent)
    : CommandTabView(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.elementSpacing);
    buildHeader(column);
    column->addWidget(new tabparts::EngineNotice(m_state));

    m_subTabs = new TraySegmentedControl({}, rawValue(m_subTab), segmented::kSubTabs, [this](const QString &value) {
        if (const auto tab = rewindSubTabFromRawValue(value))
            setSubTab(*tab);
    });
    column->addWidget(m_subTabs, 0, Qt::AlignLeft);

    // Each sub-tab reads the store itself; the tab only shows the one chosen.
    m_checkpoints = new CheckpointsView(m_state);
    column->addWidget(m_checkpoints);
    m_mcp = new McpInspectorView(m_state);
    column->addWidget(m_mcp);
    column->addStretch(1);

    connect(&m_state, &AppState::statusChanged, this, &RewindMcpTabView::refreshSubTabs);
    refreshSubTabs();
    setSubTab(RewindSubTab::rewind);
    contentWidthDidChange(contentWidth());
}

void RewindMcpTabView::buildHeader(QVBoxLayout *column)
{
    auto *header = new QWidget;
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_titleBlock = ToolWidgets::titleBlock(u"Rewind & MCP"_s,
        u"Instant workspace checkpoints you can rewind, and a live view of the traffic of every proxied MCP server."_s);
    m_snapshotButton = new QuietSecondaryButton(u"Snapshot Folder..."_s, buttons::kQuiet);
    connect(m_snapshotButton, &QAbstractButton::clicked, this, [this] { pickFolderForCheckpoint(); });
    m_headerLayout->addWidget(m_titleBlock, 1);
    m_headerLayout->addWidget(m_snapshotButton, 0, Qt::AlignBottom | Qt::AlignLeft);
    column->addWidget(header);
}

void RewindMcpTabView::contentWidthDidChange(qreal width)
{
    // Side by side only when the title block fits at its ideal size (the subtitle on one line)
    // beside the button, with the row's spacing on both sides of the spacer between them;
    // otherwise the button goes under it.
    int titleIdeal = 0;
    for (GantrixLabel *label : m_titleBlock->findChildren<GantrixLabel *>()) {
        const QFontMetricsF fm(label->font());
        titleIdeal = std::max(titleIdeal, int(std::ceil(fm.horizontalAdvance(label->text()))));
    }
    const bool wide = titleIdeal + kMetrics.headerSpacingWide + kMetrics.headerSpacerMin + kMetrics.headerSpacingWide
            + m_snapshotButton->sizeHint().width()
        <= width;
    m_headerLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_headerLayout->setSpacing(wide ? kMetrics.headerSpacingWide : kMetrics.headerSpacingStacked);
}

void RewindMcpTabView::setSubTab(RewindSubTab tab)
{
    m_subTab = tab;
    m_subTabs->setSelection(rawValue(tab));
    m_checkpoints->setVisible(tab == RewindSubTab::rewind);
    m_mcp->setVisible(tab == RewindSubTab::mcpInspector);
}

void RewindMcpTabView::refreshSubTabs()
{
    const auto &status = m_state.status();
    const qsizetype checkpointCount = status ? status->checkpoints.size() : 0;
    const qsizetype mcpCount = status ? status->mcpEvents.size() : 0;

    const QList<ToolOption> options = rewindSubTabOptions(checkpointCount, mcpCount);
    QList<TraySegmentedOption> segments;
    for (const ToolOption &o : options)
        segments.append({o.value, o.label});
    m_subTabs->setOptions(segments);
    m_subTabs->setSelection(rawValue(m_subTab));
}

} // namespace gantrix
