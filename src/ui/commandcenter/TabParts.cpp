/*
 * Builds the card pieces tabs share and chooses what they say while the engine is unavailable. The
 * card functions return widgets without a parent, so the caller must place them in a layout or
 * under a parent that will own them. The text functions keep no state and work from their
 * arguments. EngineNotice routes three store signals to one sync(), which reads everything it
 * needs afresh, so the order in which the signals arrive does not matter.
 */
#include "ui/commandcenter/TabParts.h"

#include "core/store/AppState.h"
#include "core/platform/Paths.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixToolTip.h"
#include "core/foundation/SoftTone.h"
#include "ui/foundation/SymbolLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gantrix::tabparts {

namespace {

// QMargins runs left, top, right, bottom: the header has 6 above its row and 8 below.
constexpr struct
{
    QMargins headerPadding{10, 6, 10, 8};
    int headerSpacing = 8;
    int emptyTextInset = 14;
    QMargins footerPadding{10, 8, 10, 4};
    // The engine notice: its warning sign, texts and Retry.
    int noticePadding = 12;
    int noticeSpacing = 14;
    int noticeTextSpacing = 4;
} kMetrics;

constexpr TextStyle kFooterText{11.5};

} // namespace

QString homeOf(const AppState &state)
{
    return state.homeDirectory().isEmpty() ? paths::homeDirectory() : state.homeDirectory();
}

QWidget *cardHeader(const QString &title, QHBoxLayout **rowOut, bool titleYields)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kMetrics.headerPadding);
    row->setSpacing(kMetrics.headerSpacing);
    auto *label = new GantrixLabel(title, GantrixType::cardTitle);
    label->setElideMode(Qt::ElideRight);
    if (titleYields) {
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // An explicit minimum above 0 replaces the label's own minimum size hint in the layout, so
        // the title can shrink almost to nothing; 0 would count as unset and leave the hint in
        // force.
        label->setMinimumWidth(1);
    }
    row->addWidget(label, 0, Qt::AlignVCenter);
    // The row belongs to the header, so the pointer handed out is good only while the header
    // lives.
    if (rowOut)
        *rowOut = row;
    return header;
}

GantrixLabel *emptyText(const QString &text)
{
    auto *label = new GantrixLabel(text, GantrixType::detail);
    label->setWordWrap(true);
    label->setContentsMargins(
        kMetrics.emptyTextInset, kMetrics.emptyTextInset, kMetrics.emptyTextInset, kMetrics.emptyTextInset);
    return label;
}

QWidget *cardFooter(const QString &text)
{
    auto *footer = new QWidget;
    auto *box = new QVBoxLayout(footer);
    box->setContentsMargins(kMetrics.footerPadding);
    auto *label = new GantrixLabel(text, GantrixType::detail, GantrixTheme::muted());
    label->setFont(gantrixFont(kFooterText));
    label->setWordWrap(true);
    box->addWidget(label);
    return footer;
}

// ---- While the engine is unavailable ----

bool unanswered(const AppState &state)
{
    // Once a status is held, a failed refresh still gives false here, and lists keep their own
    // empty notes.
    return !state.status() && state.statusUnavailable();
}

QString unansweredText()
{
    return QStringLiteral("Unavailable until the engine answers.");
}

QString listNote(const AppState &state, const QString &emptyNote)
{
    return unanswered(state) ? unansweredText() : emptyNote;
}

QString engineNoticeDetail(const StatusFailure &failure, bool hasStatus, const QString &defaultsNote)
{
    // A held status wins over `defaultsNote`, which is then ignored. Without one, a sentence "No
    // reply." and a note "Defaults shown." join to "No reply. Defaults shown."
    if (hasStatus)
        return failure.sentence() + QStringLiteral(" Showing the last state it reported.");
    return defaultsNote.isEmpty() ? failure.sentence() : failure.sentence() + u' ' + defaultsNote;
}

// The store is kept by reference, so it must outlive the notice.
EngineNotice::EngineNotice(AppState &state, QString defaultsNote, QWidget *parent)
    : TrayCard(cards::kTab, parent)
    , m_state(state)
    , m_defaultsNote(std::move(defaultsNote))
{
    setObjectName(QStringLiteral("engineNotice"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(
        kMetrics.noticePadding, kMetrics.noticePadding, kMetrics.noticePadding, kMetrics.noticePadding);
    row->setSpacing(kMetrics.noticeSpacing);
    row->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle"), symbols::kWarning,
                       toneColors(SoftTone::warning).ink, content),
        0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kMetrics.noticeTextSpacing);
    texts->addWidget(new GantrixLabel(QStringLiteral("Engine unavailable"), GantrixType::cardTitle));
    m_detail = new GantrixLabel(QString(), GantrixType::detail);
    m_detail->setWordWrap(true);
    texts->addWidget(m_detail);
    // The texts take all the spare width, while the sign and the fixed-size button keep theirs.
    row->addLayout(texts, 1);
    m_retry = new QuietSecondaryButton(QStringLiteral("Retry"), buttons::kQuiet);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The click changes nothing on the button itself; sync() does that when the store reports that
    // refreshing has begun.
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_state.refresh(false, true); });
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    setContent(content);

    connect(&m_state, &AppState::statusUnavailableChanged, this, &EngineNotice::sync);
    connect(&m_state, &AppState::statusChanged, this, &EngineNotice::sync);
    connect(&m_state, &AppState::isRefreshingChanged, this, &EngineNotice::sync);
    // The signals report only later changes, so this first call sets the starting visibility and
    // texts. It must follow the creation of the label and button it writes to.
    sync();
}

void EngineNotice::sync()
{
    const bool unavailable = m_state.statusUnavailable();
    setVisible(unavailable);
    // The hidden card keeps its old texts; the call that shows it again also rewrites them.
    if (!unavailable)
        return;
    const StatusFailure &failure = m_state.statusFailure();
    const QString detail = engineNoticeDetail(failure, m_state.status().has_value(), m_defaultsNote);
    // Several signals can lead here for one refresh, so an unchanged text is not set again.
    if (m_detail->text() != detail)
        m_detail->setText(detail);
    // An empty tip skips plainToolTip() and stays an empty string, for which Qt shows no tooltip.
    const QString tip = failure.toolTip().isEmpty() ? QString() : plainToolTip(failure.toolTip());
    if (m_detail->toolTip() != tip)
        m_detail->setToolTip(tip);
    const bool refreshing = m_state.isRefreshing();
    m_retry->setText(refreshing ? QStringLiteral("Refreshing…") : QStringLiteral("Retry"));
    // Disabled during a refresh, so a second click cannot ask for another while one is running.
    m_retry->setEnabled(!refreshing);
}

} // namespace gantrix::tabparts
