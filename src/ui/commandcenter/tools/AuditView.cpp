/*
 * Shows the audit events held by the store, narrowed by project, action and search text, and
 * exports the matches as JSON. A change of action, text or status goes through refilter, which
 * updates m_search, and then refreshList, which redraws the count, note, footer and rows from its
 * matches. Those matches are positions in the store's event list, so list and matches must belong
 * to the same moment. The project is not kept here: it is read from the current location in the
 * navigation history.
 */
#include "ui/commandcenter/tools/AuditView.h"

#include "core/commandcenter/tools/AuditExportFile.h"
#include "core/foundation/GantrixFormat.h"
#include "core/store/AppState.h"
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/InputFrame.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/LinkButton.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"
#include "ui/platform/FileDialogs.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

constexpr struct
{
    // Successive elements of the content pane's column.
    int elementSpacing = 12;
    // Project row.
    int projectRowSpacing = 6;
    // Tool row: the least space before the search field, and the field itself.
    double filterGap = 8;
    double searchCornerRadius = 7;
    int searchHeight = 28;
    int searchInset = 10;
    int searchSpacing = 6;
    // The search field's width range: it never asks for less than 150 and stops growing at 220,
    // leaving further space to the rest of the tool row.
    double searchMinWidth = 150;
    double searchMaxWidth = 220;
    // Ledger body while nothing matches.
    int emptyInset = 12;
    int emptySpacing = 10;
    // Row: badge, detail and time columns.
    int columnSpacing = 12;
    int badgeColumnWidth = 100;
    int detailLineSpacing = 3;
    double clientNameCap = 145;
    int clientNamePriority = 2;
    // Applies only while the event has a reason to show beside the project; AuditRow::apply lifts
    // it otherwise.
    double projectNameCap = 135;
    int projectNamePriority = 1;
    double reasonMinWidth = 64;
    int reasonPriority = 0;
} kMetrics;

constexpr TextStyle kSearchText = {11.5};
constexpr TextStyle kFooterText = {11.5, QFont::Normal, 0, true};
constexpr TextStyle kClientText = {11.5, QFont::Medium};
constexpr TextStyle kReasonText = {11.5};
constexpr SymbolStyle kFolderSymbol{.pointSize = 12};
constexpr SymbolStyle kSearchSymbol{.pointSize = 11}; // the magnifier and the clear button

// ---- One audit row
//
// Built once and then filled in place: a keystroke in the search hands the page's rows new
// events, and refilling forty rows costs far less than building them.

class AuditRow : public TactileRow
{
public:
    // Creates the labels empty. A row has nothing to show until apply() gives it an event.
    explicit AuditRow(QWidget *parent = nullptr)
        : TactileRow(tactilerows::kListRow, false, parent)
    {
        auto *body = new QWidget(this);
        layout()->addWidget(body);
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kMetrics.columnSpacing);

        auto *badgeFrame = new QWidget;
        // The column is as wide on every row, so the details line up; a longer label ends in an
        // ellipsis inside it (its tooltip reads it whole).
        badgeFrame->setFixedWidth(kMetrics.badgeColumnWidth);
        auto *badgeBox = new QHBoxLayout(badgeFrame);
        badgeBox->setContentsMargins(0, 0, 0, 0);
        m_badge = new SoftBadge(QString(), SoftTone::info, badges::kDot);
        m_badge->setMaximumWidth(kMetrics.badgeColumnWidth);
        badgeBox->addWidget(m_badge);
        // Takes up the rest of the column, so a short badge stays at its own width on the left
        // instead of being stretched.
        badgeBox->addStretch(1);
        // The middle column has two lines; aligning badge and time to the top keeps them level
        // with the command preview.
        row->addWidget(badgeFrame, 0, Qt::AlignTop);

        auto *col = new QVBoxLayout;
        col->setSpacing(kMetrics.detailLineSpacing);
        // One line cut at the tail: a wrapping label would make every keystroke lay out forty
        // paragraphs again.
        m_preview = ToolWidgets::line(QString(), gantrixFont(GantrixType::mono), GantrixTheme::ink(), Qt::ElideRight);
        m_preview->setMinimumWidth(0);
        // With Ignored, the label's text width has no say in the layout: a very long command is
        // cut to the space available and cannot widen the row.
        m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        col->addWidget(m_preview);

        m_meta = new MetaLine;
        m_glyph = new BrandLogoGlyph(BrandLogoKind::resolve(QString()), brandglyphs::kInline);
        m_meta->addFixed(m_glyph);
        m_client = ToolWidgets::line(QString(), gantrixFont(kClientText), GantrixTheme::muted(), Qt::ElideRight);
        m_meta->addCapped(m_client, kMetrics.clientNameCap, kMetrics.clientNamePriority);
        m_project = ToolWidgets::line(
            QString(), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder(), Qt::ElideMiddle);
        m_meta->addCapped(m_project, kMetrics.projectNameCap, kMetrics.projectNamePriority);
        m_reason = ToolWidgets::line(QString(), gantrixFont(kReasonText), GantrixTheme::placeholder(), Qt::ElideRight);
        m_meta->addHideIfNarrow(m_reason, kMetrics.reasonMinWidth, kMetrics.reasonPriority);
        col->addWidget(m_meta);
        row->addLayout(col, 1);

        m_time = ToolWidgets::line(QString(), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder());
        row->addWidget(m_time, 0, Qt::AlignTop);
    }

    // Shows an event in this row. If it equals the one already shown, the labels are left alone
    // and just the time is rewritten, because "how long ago" changes even when the event does not.
    // m_filled covers the first call: a default event would equal the default m_event, and the row
    // would otherwise skip its first fill.
    void apply(const AuditEvent &e)
    {
        if (!m_filled || !(e == m_event)) {
            m_filled = true;
            m_event = e;
            const ToolBadge b = auditActionBadge(e.action);
            m_badge->setText(b.text);
            m_badge->setTone(b.tone);
            m_badge->setToolTip(plainToolTip(b.help));
            m_preview->setText(e.commandPreview);
            m_preview->setToolTip(plainToolTip(e.commandPreview));
            m_glyph->setKind(BrandLogoKind::resolve(e.client));
            m_client->setText(e.client);
            m_client->setToolTip(plainToolTip(e.client));
            m_project->setText(e.project);
            m_project->setToolTip(plainToolTip(e.project));
            const auto reason = auditReasonItem(e);
            // Without a reason the project name is not capped.
            m_meta->setMaxWidth(m_project, reason ? std::optional<double>(kMetrics.projectNameCap) : std::nullopt);
            // The row may still hold the previous event's reason, so text, tooltip and visibility
            // are all set again, even when the new event has none.
            m_reason->setText(reason.value_or(QString()));
            m_reason->setToolTip(reason ? plainToolTip(auditReasonsHelp(e)) : QString());
            m_reason->setVisible(reason.has_value());
            // The cap and the visible items may have changed, so the enclosing layout has to ask
            // the line for its size again.
            m_meta->updateGeometry();
        }
        m_time->setText(GantrixFormat::safeRelativeTimeMs(e.ts, quint64(QDateTime::currentMSecsSinceEpoch())));
    }

private:
    // A copy, so the comparison in apply() does not depend on a list the store may have replaced
    // since.
    AuditEvent m_event;
    bool m_filled = false;
    SoftBadge *m_badge;
    GantrixLabel *m_preview;
    MetaLine *m_meta;
    BrandLogoGlyph *m_glyph;
    GantrixLabel *m_client;
    GantrixLabel *m_project;
    GantrixLabel *m_reason;
    GantrixLabel *m_time;
};

// Returns the store's own list without copying it, or a shared empty list while there is no
// status. The static object keeps that second reference valid after the return. Use the result
// before the status can change; code that needs it longer must take a copy, as the export does.
const QList<AuditEvent> &auditOf(const AppState &state)
{
    static const QList<AuditEvent> none;
    return state.status() ? state.status()->audit : none;
}

} // namespace

AuditView::AuditView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.elementSpacing);
    column->addWidget(buildProjectRow());
    column->addWidget(buildToolRow());
    column->addWidget(buildLedgerCard());

    // The list itself is new although the filter may be identical to the last one, so m_search is
    // told before refilter asks it for matches.
    connect(&m_state, &AppState::statusChanged, this, [this] {
        m_search.listChanged();
        refilter();
    });
    // Availability affects the wording of the empty note, not the matches, so no filtering is
    // needed.
    connect(&m_state, &AppState::statusUnavailableChanged, this, &AuditView::refreshEmptyNote);
    // Must follow the three build calls, since it writes to widgets they create.
    refilter();
}

QWidget *AuditView::buildProjectRow()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kMetrics.projectRowSpacing);
    row->addWidget(new SymbolLabel(u"folder"_s, kFolderSymbol, GantrixTheme::ink()));
    // The location's project: another location builds another tab, so it holds for this one.
    const std::optional<QString> project = m_state.history().current().auditProject;
    auto *name = ToolWidgets::line(
        project.value_or(QString()), gantrixFont(GantrixType::bodyMedium), GantrixTheme::ink(), Qt::ElideMiddle, true);
    name->setMinimumWidth(0);
    row->addWidget(name, 1);
    auto *allProjects = new LinkButton(u"All projects"_s, QString(), gantrixFont(GantrixType::bodyMedium));
    connect(allProjects, &QAbstractButton::clicked, this, &AuditView::showAllProjects);
    row->addWidget(allProjects);
    // Without a project the row is hidden, and a hidden widget takes neither height nor spacing in
    // the column.
    box->setVisible(project.has_value());
    return box;
}

QWidget *AuditView::buildToolRow()
{
    // The filter and Export keep their ideal sizes; the search field and the gap before it share
    // the rest, and the field moves under the filter only where even its minimum is not left.
    auto *tools = new ShareRow(sharerows::kControls);
    QList<TraySegmentedOption> filters;
    for (const ToolOption &o : auditFilterOptions())
        filters.append({o.value, o.label});
    // The control starts on m_filterAction and reports each pick to setFilterAction, the same
    // method clearFilters calls.
    m_filter = new TraySegmentedControl(
        filters, m_filterAction, segmented::kCompact, [this](const QString &value) { setFilterAction(value); });
    tools->addFixed(m_filter);
    tools->addGap(kMetrics.filterGap);

    auto *searchFrame = new InputFrame(kMetrics.searchCornerRadius, GantrixTheme::surface(), true);
    searchFrame->setFixedHeight(kMetrics.searchHeight);
    auto *search = new QHBoxLayout(searchFrame);
    search->setContentsMargins(kMetrics.searchInset, 0, kMetrics.searchInset, 0);
    search->setSpacing(kMetrics.searchSpacing);
    search->addWidget(new SymbolLabel(u"magnifyingglass"_s, kSearchSymbol, GantrixTheme::placeholder()));
    m_searchField = plainLineEdit(u"Search events..."_s, gantrixFont(kSearchText));
    searchFrame->setInput(m_searchField);
    search->addWidget(m_searchField, 1);
    auto *clear = new TactilePressButton;
    auto *clearBox = new QHBoxLayout(clear);
    clearBox->setContentsMargins(0, 0, 0, 0);
    auto *clearSymbol = new SymbolLabel(u"xmark.circle.fill"_s, kSearchSymbol, GantrixTheme::placeholder());
    // Lets a click on the symbol reach the button around it.
    clearSymbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    clearBox->addWidget(clearSymbol);
    clear->setFixedSize(clearSymbol->sizeHint());
    clear->setToolTip(u"Clear search"_s);
    // Goes through setSearchText, so field, stored text and list are cleared together.
    connect(clear, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
    m_searchClear = clear;
    search->addWidget(clear);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) { setSearchText(text); });
    tools->addRanged(searchFrame, kMetrics.searchMinWidth, kMetrics.searchMaxWidth);

    m_export = new QuietSecondaryButton(u"Export JSON"_s, buttons::kQuiet);
    connect(m_export, &QAbstractButton::clicked, this, &AuditView::exportAuditJson);
    tools->addFixed(m_export);
    return tools;
}

// Puts the empty note and the row list into the same card. refreshList shows one and hides the
// other, depending on whether anything matches.
QWidget *AuditView::buildLedgerCard()
{
    auto *card = new TrayCard(cards::kTab);
    // Filled in by cardHeader, which hands back the header's layout so the count badge can be
    // placed in it.
    QHBoxLayout *header = nullptr;
    QWidget *headerWidget = tabparts::cardHeader(u"Security Audit Ledger"_s, &header);
    m_count = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount);
    header->addWidget(m_count);
    header->addStretch(1);
    card->setHeader(headerWidget);

    m_empty = new QWidget;
    auto *empty = new QHBoxLayout(m_empty);
    empty->setContentsMargins(kMetrics.emptyInset, kMetrics.emptyInset, kMetrics.emptyInset, kMetrics.emptyInset);
    empty->setSpacing(kMetrics.emptySpacing);
    m_emptyText = ToolWidgets::wrapping(auditEmptyText(false), GantrixType::detail);
    empty->addWidget(m_emptyText, 1);
    m_clearFilters = new QuietSecondaryButton(u"Clear filters"_s, buttons::kQuietRowGhost);
    connect(m_clearFilters, &QAbstractButton::clicked, this, &AuditView::clearFilters);
    empty->addWidget(m_clearFilters);
    card->contentLayout()->addWidget(m_empty);
    m_list = new KeyedRowList(dividers::kCardInset);
    // A recycled row is handed another event instead of being rebuilt, so AuditRow::apply must
    // overwrite everything that depends on the event.
    m_list->setRecycling(true);
    card->contentLayout()->addWidget(m_list);

    m_footerBox = tabparts::cardFooter(QString());
    // cardFooter returns just the box, so its label is looked up once and kept for refreshList to
    // rewrite. This relies on the footer containing a GantrixLabel.
    m_footer = m_footerBox->findChild<GantrixLabel *>();
    m_footer->setFont(gantrixFont(kFooterText));
    card->setFooter(m_footerBox);
    m_card = card;
    return card;
}

// Put together anew on each call, so it reflects the current location as well as this view's two
// own filters.
AuditFilter AuditView::auditFilter() const
{
    return {m_state.history().current().auditProject, m_filterAction, m_searchText};
}

void AuditView::setFilterAction(const QString &value)
{
    // Done before the early return so that the control also follows when the call comes from code,
    // as in clearFilters.
    m_filter->setSelection(value);
    if (value == m_filterAction)
        return;
    // Stored before refilter, which reads it back through auditFilter.
    m_filterAction = value;
    refilter();
}

// Serves both typing and calls from code, with one refilter per change. Clearing "abc" from code,
// for example, first empties the field; textChanged then calls this method again, and that inner
// call stores the empty text and refilters. Back in the outer call, the text already equals
// m_searchText, so it returns.
void AuditView::setSearchText(const QString &text)
{
    if (m_searchField->text() != text)
        m_searchField->setText(text); // comes back through textChanged
    if (text == m_searchText)
        return;
    m_searchText = text;
    refilter();
}

void AuditView::refilter()
{
    // Comes first because refreshList reads the matches that this call produces.
    m_search.update(auditOf(m_state), auditFilter());
    refreshList();
}

// Redraws everything below the tool row from the current matches, without filtering again. The
// references to the events and matches are borrowed, so nothing in here may change the status or
// the search.
void AuditView::refreshList()
{
    const QList<AuditEvent> &events = auditOf(m_state);
    const QList<qsizetype> &filtered = m_search.matches();
    const qsizetype matching = filtered.size();
    const bool active = auditFiltersActive(auditFilter());
    m_searchClear->setVisible(!m_searchText.isEmpty());
    // The badge takes an int while the list size is 64-bit. Capping at 1 << 30 (1,073,741,824)
    // keeps the conversion within range.
    m_count->setCount(int(std::min<qsizetype>(matching, 1 << 30)));
    m_empty->setVisible(matching == 0);
    m_emptyText->setText(tabparts::listNote(m_state, auditEmptyText(active)));
    m_clearFilters->setVisible(active);
    m_list->setVisible(matching > 0);
    const auto footer = auditFooterText(matching);
    // No footer text means no footer: the whole box is hidden, not just its label emptied.
    m_footerBox->setVisible(footer.has_value());
    m_footer->setText(footer.value_or(QString()));

    // Only the first 40 are ever built, however many match.
    QStringList ids;
    // With 12 matches, 12 rows are shown; with 1,000, the first 40. The badge and footer still use
    // the full number.
    const qsizetype shown = std::min(matching, kAuditRowCap);
    ids.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i)
        ids.append(events[filtered[i]].id);
    // Row i shows events[filtered[i]]: with matches {3, 7}, row 0 gets event 3 and row 1 gets
    // event 7. The ids above are collected in the same order, so key and content belong together.
    // The fill function borrows local variables and must therefore run within this call.
    m_list->setRowsOf<AuditRow>(
        ids, [] { return new AuditRow; }, [&](AuditRow *row, qsizetype i) { row->apply(events[filtered[i]]); });
}

void AuditView::refreshEmptyNote()
{
    // The same expression as in refreshList; keep the two in step, or the note would change its
    // wording depending on which one ran last.
    m_emptyText->setText(tabparts::listNote(m_state, auditEmptyText(auditFiltersActive(auditFilter()))));
}

// Resets all three filters. The project belongs to the location, so dropping it takes a visit,
// while action and search text are members and are reset directly.
void AuditView::clearFilters()
{
    if (m_state.history().current().auditProject) {
        // A new location: the shell builds a fresh tab for it, whose filters start cleared.
        m_state.visit(CommandTab::Vault, std::nullopt);
    }
    // Each setter returns early if its value is already the default, so the list is filtered again
    // only for the filters that were really set.
    setFilterAction(u"all"_s);
    setSearchText(QString());
}

// Drops the project alone; unlike clearFilters, it does not reset this view's action or search
// text.
void AuditView::showAllProjects()
{
    m_state.visit(CommandTab::Vault, std::nullopt);
}

// Asks for a target file, then writes the matching events in the background and reports the result
// as a toast. No path, or an empty one, ends it silently.
void AuditView::exportAuditJson()
{
    // The dialog belongs to the window: the shell may replace this tab while it is open.
    const QPointer<AuditView> self(this);
    const auto path = platform::FileDialogs::current().chooseSaveFile(window(), u"Export Audit Log"_s,
        QString::fromLatin1(kAuditExportFileName), QString::fromLatin1(kAuditExportFilter));
    // self is tested first because the lines below use members, which are gone if the tab was
    // destroyed during the dialog.
    if (!self || !path || path->isEmpty())
        return;
    // The export holds what the filters match now, not only the rows shown. A long list takes
    // a while to encode and reach the disk: that runs on a worker, so the window keeps painting,
    // and the store (which outlives this tab) reports the outcome.
    const QList<AuditEvent> events = auditOf(m_state);
    // Events and positions are copied together, after the dialog has closed, so they match each
    // other even if the status changed while it was open. The worker then reads its own copies,
    // and a later refresh cannot shift them.
    const QList<qsizetype> selection = m_search.matches();
    const QString target = *path;
    // Owned by the store, not by this view, so replacing the tab does not destroy the watcher
    // before the write has ended.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(&m_state);
    AppState *state = &m_state;
    // The handler captures no this, and its context object is the store, so it can run after the
    // view is gone. The count is taken along for the success message.
    connect(watcher, &QFutureWatcherBase::finished, state, [state, watcher, count = selection.size()] {
        // Deferred because the watcher is still emitting its signal here; its result can still be
        // read on the next line.
        watcher->deleteLater();
        // An empty optional means the file was written; otherwise it holds the error text.
        const std::optional<QString> error = watcher->result();
        if (error)
            state->showToast(u"Export failed: "_s + *error, ToastAccent::crimson);
        else
            state->showToast(auditExportToast(count), ToastAccent::accent);
    });
    // Set after the connection, so that even a very quick write cannot finish unnoticed. The task
    // captures values only and touches neither widgets nor the store from its thread.
    watcher->setFuture(QtConcurrent::run([events, selection, target]() -> std::optional<QString> {
        return writeAuditSelectionAtomically(target, events, selection);
    }));
}

} // namespace gantrix
