/*
 * Lists the savings of a set of agents in a tray card, with a badge in the header for the window
 * they cover. Data enters through setRows, which updates the badge and passes the records to the
 * keyed row list along with functions that give a record's key, create a row widget and fill it.
 * Filling ends in setRow, which formats the byte count and the optional dollar estimate. The row
 * keeps no copy of its record: its text getters read the labels back.
 */
#include "ui/commandcenter/overview/AgentSavingsCard.h"

#include "ui/commandcenter/overview/IconTile.h"
#include "core/commandcenter/overview/OverviewRules.h"
#include "core/foundation/GantrixFormat.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int rowPaddingX = 14;
    int rowPaddingY = 7;
    int rowSpacing = 12;
    int usdMinWidth = 72;
    int headerPaddingX = 10;
    int headerPaddingY = 8;
    int headerSpacing = 10;
} kMetrics{};

constexpr TextStyle kUsdText{12, QFont::DemiBold, 0, true};

} // namespace

AgentSavingsRow::AgentSavingsRow(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_divider = new GroupDivider(dividers::kCardInset, this);
    column->addWidget(m_divider);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(kMetrics.rowPaddingX, kMetrics.rowPaddingY, kMetrics.rowPaddingX, kMetrics.rowPaddingY);
    row->setSpacing(kMetrics.rowSpacing);
    m_name = new GantrixLabel(GantrixType::body, this);
    m_name->setFont(gantrixFont(GantrixType::bodyMedium));
    m_name->setElideMode(Qt::ElideRight);
    m_bytes = new GantrixLabel(QString(), GantrixType::monoSmall, GantrixTheme::placeholder(), this);
    m_usd = new GantrixLabel(GantrixType::body, this);
    m_usd->setFont(gantrixFont(kUsdText));
    // A figure narrower than 72 still takes 72, so the byte texts beside short and longer amounts
    // end at the same place from row to row.
    m_usd->setMinimumWidth(kMetrics.usdMinWidth);
    m_usd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_name, 1);
    row->addWidget(m_bytes);
    row->addWidget(m_usd);
    column->addLayout(row);
}

void AgentSavingsRow::setRow(const ClientRow &row, bool first)
{
    // The divider lies above its own row, so the topmost row hides it and no line touches the
    // header.
    m_divider->setVisible(!first);
    if (m_name->text() != row.name) {
        m_name->setText(row.name);
        m_name->setToolTip(plainToolTip(row.name));
    }
    const QString bytes = Formatters::compactBytes(row.bytesSaved);
    if (m_bytes->text() != bytes)
        m_bytes->setText(bytes);
    // No estimate gives an empty text and a hidden label, while an estimate of 0 is still a value
    // and stays on show.
    const QString usd = row.estUsdSaved ? OverviewRules::agentUsd(*row.estUsdSaved) : QString();
    if (m_usd->text() != usd)
        m_usd->setText(usd);
    m_usd->setVisible(row.estUsdSaved.has_value());
}

QString AgentSavingsRow::nameText() const
{
    return m_name->text();
}

QString AgentSavingsRow::bytesText() const
{
    return m_bytes->text();
}

QString AgentSavingsRow::usdText() const
{
    // isHidden looks at the label's own hide flag. isVisible would also be false while the window
    // is not yet shown, and the estimate would then read as missing.
    return m_usd->isHidden() ? QString() : m_usd->text();
}

AgentSavingsCard::AgentSavingsCard(QWidget *parent)
    : TrayCard(cards::kTab, parent)
    , m_rows(nullptr)
{
    setObjectName(QStringLiteral("agentSavingsCard"));
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(
        kMetrics.headerPaddingX, kMetrics.headerPaddingY, kMetrics.headerPaddingX, kMetrics.headerPaddingY);
    headerRow->setSpacing(kMetrics.headerSpacing);
    headerRow->addWidget(new IconTile(QStringLiteral("chart.bar"), header));
    auto *title = new GantrixLabel(QStringLiteral("Estimated savings by agent"), GantrixType::cardTitle);
    title->setElideMode(Qt::ElideRight);
    headerRow->addWidget(title, 1);
    m_badge = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallBordered, header);
    headerRow->addWidget(m_badge);
    setHeader(header);
    // The row list needs the card's content layout, so it starts on a null layout in the
    // initialiser list and gets the real one here, before setRows can use it.
    m_rows = KeyedRows<AgentSavingsRow>(contentLayout());
}

void AgentSavingsCard::setRows(const QList<ClientRow> &rows, const QString &windowLabel)
{
    if (m_badge->displayLabel() != windowLabel)
        m_badge->setText(windowLabel);
    // Rows are matched by the record's id, and the position serves just to mark row 0 as the one
    // without a divider.
    m_rows.sync(
        rows, [](const ClientRow &r) { return r.id; }, [this](const ClientRow &) { return new AgentSavingsRow(this); },
        [](AgentSavingsRow *w, const ClientRow &r, int i) { w->setRow(r, i == 0); });
}

} // namespace gantrix
