/*
 * Draws the dashboard's firewall card: a header with a count and a View all button, then either a
 * line saying there are no events or one row per event. setEvents is the entry for data; it sets
 * the count, toggles the empty line and lets KeyedRows match rows to events by id, which calls
 * setEvent on each row. A kept row is filled again on every update, so setEvent rewrites its texts
 * and badge just where they differ. Clicks travel the other way: a row and the View all button
 * both end in the openAudit callback.
 */
#include "ui/commandcenter/overview/RecentFirewallCard.h"

#include "core/commandcenter/overview/OverviewRules.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <limits>

namespace gantrix {

namespace {

constexpr struct
{
    int eventRowSpacing = 9;
    int eventLineSpacing = 2;
    double pressedOpacity = 0.7;
    int headerPaddingX = 10;
    int headerPaddingTop = 6;
    int headerPaddingBottom = 8;
    int headerSpacing = 8;
    int viewAllMinimumGap = 4;
    int viewAllSpacing = 3;
    int emptyPadding = 14;
    int emptySpacing = 10;
    int testPopupMinimumGap = 6;
} kMetrics{};

constexpr TextStyle kEventSubtitleText{11, QFont::Normal, 0, true};
constexpr TextStyle kViewAllText{12, QFont::Medium, -0.08};
constexpr GroupDividerStyle kRowDivider{.leadingInset = 46};
constexpr TactileRowStyle kEventRow{.verticalPadding = 9};

} // namespace

FirewallEventRow::FirewallEventRow(std::function<void()> open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_divider = new GroupDivider(kRowDivider, this);
    column->addWidget(m_divider);

    m_row = new TactileRow(kEventRow, true, this);
    m_row->setCursor(Qt::PointingHandCursor);
    m_row->installEventFilter(this);
    // The cast relies on TactileRow laying itself out with a QHBoxLayout; setEvent relies on it
    // too.
    auto *row = static_cast<QHBoxLayout *>(m_row->layout());
    row->setSpacing(kMetrics.eventRowSpacing);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kMetrics.eventLineSpacing);
    m_command = new GantrixLabel(QString(), GantrixType::mono, GantrixTheme::ink(), m_row);
    m_command->setFont(gantrixFont(GantrixType::mono));
    m_command->setElideMode(Qt::ElideRight);
    m_subtitle = new GantrixLabel(QString(), GantrixType::body, GantrixTheme::muted(), m_row);
    m_subtitle->setFont(gantrixFont(kEventSubtitleText));
    m_subtitle->setElideMode(Qt::ElideRight);
    // Command and subtitle can be long. With the size hint ignored and no minimum, they take the
    // width that is left and elide, where otherwise a long command would widen the whole card.
    for (GantrixLabel *label : {m_command, m_subtitle}) {
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    texts->addWidget(m_command);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_badge = new SoftBadge(QString(), SoftTone::info, badges::kSmall, m_row);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(
        new SymbolLabel(QStringLiteral("chevron.right"), symbols::kChevron, GantrixTheme::placeholder(), m_row), 0,
        Qt::AlignVCenter);
    column->addWidget(m_row);
    connect(m_row, &TactileRow::clicked, this, [this] {
        if (m_open)
            m_open();
    });
}

// `nowMs` is the time the subtitle is worded against, so the subtitle can change while the event
// does not. `first` hides the divider above the row: three rows show two dividers.
void FirewallEventRow::setEvent(const AuditEvent &event, bool first, quint64 nowMs)
{
    m_divider->setVisible(!first);
    // m_logo is tested first because the first event may carry a client equal to the initial
    // m_client, and the row would then get no logo.
    if (!m_logo || event.client != m_client) {
        // The logo's agent is fixed when it is made.
        auto *row = static_cast<QHBoxLayout *>(m_row->layout());
        auto *logo = new AgentLogoBadge(event.client, true, agentlogos::kRow, m_row);
        if (m_logo) {
            // The returned layout item belongs to the caller; deleting it leaves the old badge
            // itself to deleteLater. The new badge takes over its place at the start of the row.
            delete row->replaceWidget(m_logo, logo);
            m_logo->deleteLater();
        } else {
            row->insertWidget(0, logo, 0, Qt::AlignVCenter);
        }
        m_logo = logo;
        m_client = event.client;
    }
    if (m_command->text() != event.commandPreview) {
        m_command->setText(event.commandPreview);
        // The label elides, so the tooltip carries the full command.
        m_row->setToolTip(plainToolTip(event.commandPreview));
    }
    const QString subtitle = OverviewRules::firewallSubtitle(event, nowMs);
    if (m_subtitle->text() != subtitle) {
        m_subtitle->setText(subtitle);
        m_subtitle->setToolTip(plainToolTip(subtitle));
    }
    const QString label = OverviewRules::firewallBadgeLabel(event.action);
    if (m_badge->displayLabel() != label)
        m_badge->setText(label);
    const SoftTone tone = GantrixTheme::toneForAction(event.action);
    if (m_badge->tone() != tone)
        m_badge->setTone(tone);
}

QString FirewallEventRow::commandText() const
{
    return m_command->text();
}

QString FirewallEventRow::subtitleText() const
{
    return m_subtitle->text();
}

// Watches m_row for presses without consuming them: the base call returns false, so TactileRow
// still receives the event and can emit clicked.
bool FirewallEventRow::eventFilter(QObject *watched, QEvent *event)
{
    // Pressed, the whole row dims to 70 %.
    if (watched == m_row && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            auto *dim = new QGraphicsOpacityEffect(m_row);
            dim->setOpacity(kMetrics.pressedOpacity);
            // The row takes ownership of the effect and deletes one set before, so no pointer is
            // kept here.
            m_row->setGraphicsEffect(dim);
        }
    } else if (watched == m_row && event->type() == QEvent::MouseButtonRelease) {
        // Passing null deletes the effect and restores full opacity. Qt sends the release to the
        // widget that got the press, even with the pointer outside it, so dragging off does not
        // leave the row dimmed.
        m_row->setGraphicsEffect(nullptr);
    }
    return QWidget::eventFilter(watched, event);
}

RecentFirewallCard::RecentFirewallCard(
    std::function<void()> openAudit, std::function<void()> testPopup, QWidget *parent)
    : TrayCard(cards::kTab, parent)
    , m_openAudit(std::move(openAudit))
    , m_rows(nullptr)
{
    setObjectName(QStringLiteral("recentFirewallCard"));
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(
        kMetrics.headerPaddingX, kMetrics.headerPaddingTop, kMetrics.headerPaddingX, kMetrics.headerPaddingBottom);
    headerRow->setSpacing(kMetrics.headerSpacing);
    auto *title = new GantrixLabel(QStringLiteral("Recent Firewall Activity"), GantrixType::cardTitle);
    title->setElideMode(Qt::ElideRight);
    headerRow->addWidget(title);
    m_count = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount, header);
    headerRow->addWidget(m_count);
    headerRow->addStretch(1);
    headerRow->addSpacing(kMetrics.viewAllMinimumGap);

    m_viewAll = new QuietSecondaryButton(QString(), buttons::kQuietRowGhost, header);
    m_viewAll->setObjectName(QStringLiteral("firewallViewAll"));
    // The button's own text is empty and its words sit in a child widget, so assistive tools need
    // the name set here.
    m_viewAll->setAccessibleName(QStringLiteral("View all"));
    auto *viewAllLabel = new QWidget;
    auto *viewAllRow = new QHBoxLayout(viewAllLabel);
    viewAllRow->setContentsMargins(0, 0, 0, 0);
    viewAllRow->setSpacing(kMetrics.viewAllSpacing);
    auto *viewAllText = new GantrixLabel(QStringLiteral("View all"), GantrixType::bodyMedium);
    viewAllText->setFont(gantrixFont(kViewAllText));
    viewAllRow->addWidget(viewAllText);
    viewAllRow->addWidget(
        new SymbolLabel(QStringLiteral("arrow.right"), symbols::kLinkArrow, GantrixTheme::ink()), 0, Qt::AlignVCenter);
    m_viewAll->setContentWidget(viewAllLabel);
    m_viewAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_viewAll, &QAbstractButton::clicked, this, [this] {
        if (m_openAudit)
            m_openAudit();
    });
    headerRow->addWidget(m_viewAll);
    setHeader(header);

    m_empty = new QWidget(this);
    auto *emptyRow = new QHBoxLayout(m_empty);
    emptyRow->setContentsMargins(
        kMetrics.emptyPadding, kMetrics.emptyPadding, kMetrics.emptyPadding, kMetrics.emptyPadding);
    emptyRow->setSpacing(kMetrics.emptySpacing);
    auto *emptyText = new GantrixLabel(QStringLiteral("No firewall events recorded yet."), GantrixType::detail);
    emptyText->setWordWrap(true);
    emptyRow->addWidget(emptyText, 1);
    emptyRow->addSpacing(kMetrics.testPopupMinimumGap);
    m_testPopup = new QuietSecondaryButton(QStringLiteral("Test Popup"), buttons::kQuietRow, m_empty);
    m_testPopup->setObjectName(QStringLiteral("firewallTestPopup"));
    m_testPopup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_testPopup, &QAbstractButton::clicked, this, [testPopup = std::move(testPopup)] {
        if (testPopup)
            testPopup();
    });
    emptyRow->addWidget(m_testPopup, 0, Qt::AlignVCenter);
    contentLayout()->addWidget(m_empty);
    // m_empty holds index 0 of the content layout, so event rows start at 1 and the third one sits
    // at 3. This replaces the list made with a null layout in the initialiser, which must not be
    // synced.
    m_rows = KeyedRows<FirewallEventRow>(contentLayout(), 1);
}

// `total` is separate from the number of rows in `shown`, so the badge can say 120 above four
// rows.
void RecentFirewallCard::setEvents(const QList<AuditEvent> &shown, qsizetype total, quint64 nowMs)
{
    // The badge takes an int: a total of 3000000000 is capped at 2147483647, where a plain cast
    // would not keep the value.
    const int count = int(std::min<qsizetype>(total, std::numeric_limits<int>::max()));
    if (m_count->displayLabel() != softBadgeLabel(QString(), count))
        m_count->setCount(count);
    m_empty->setVisible(shown.isEmpty());
    // Each new row gets its own copy of the openAudit callback. Position 0 is passed as `first` on
    // every sync, so the dividers are right again after a new event moves in at the top.
    m_rows.sync(
        shown, [](const AuditEvent &e) { return e.id; },
        [this](const AuditEvent &) { return new FirewallEventRow(m_openAudit, this); },
        [nowMs](FirewallEventRow *row, const AuditEvent &e, int i) { row->setEvent(e, i == 0, nowMs); });
}

} // namespace gantrix
