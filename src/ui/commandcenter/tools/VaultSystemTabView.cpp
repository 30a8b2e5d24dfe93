#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/foundation/LinkButton.h"
#include "ui/commandcenter/tools/VaultSystemTabView.h"

#include "core/commandcenter/tools/AuditExportFile.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "core/store/AppState.h"
#include "ui/platform/FileDialogs.h"
#include "ui/settings/LicensesSheet.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixFormat.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/ThemedScrollBar.h"
#include "ui/foundation/TrayCard.h"

#include <QDateTime>
#include <QDialog>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

const QString kVaultEmptyNote
    = u"No ghost secrets stored in the keyring yet. Save an API key or connection URL above to generate an agent-safe handle."_s;

quint64 nowMs()
{
    return quint64(QDateTime::currentMSecsSinceEpoch());
}

// Text inputs take the theme's ink (or another text colour) and a clear base; the frame around
// them draws the surface.
void themeInput(QWidget *input, const QWidget *context, const DynamicColor &text = GantrixTheme::ink())
{
    QPalette p = input->palette();
    const QColor ink = text.resolve(context);
    const QColor placeholder = GantrixTheme::placeholder().resolve(context);
    if (p.color(QPalette::Text) == ink && p.color(QPalette::PlaceholderText) == placeholder)
        return;
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    p.setColor(QPalette::Window, QColor(0, 0, 0, 0));
    input->setPalette(p);
}

// The rounded frame of a text input: surface or recessed fill, a hairline inside its edge and
// optionally the card shadow under it.
class InputFrame : public QWidget
{
public:
    InputFrame(double radius, const DynamicColor &fill, bool shadow, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(fill)
        , m_shadow(shadow)
    { }

    void setInput(QWidget *input) { m_input = input; }
    // The colour the input's text is drawn in, kept at every repaint.
    void setTextColor(const DynamicColor &color)
    {
        m_text = color;
        if (m_input)
            themeInput(m_input, this, m_text);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_input)
            themeInput(m_input, this, m_text);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF r = rect();
        if (m_shadow) {
            r.adjust(1, 0.5, -1, -1.5);
            Paint::shadow(&p, r, m_radius, GantrixTheme::cardShadow().resolve(this), 1.5, QPointF(0, 0.75));
        }
        Paint::fill(&p, Paint::rounded(r, m_radius), m_fill.resolve(this));
        Paint::strokeInside(&p, r, m_radius, GantrixTheme::border().resolve(this), 0.5);
    }

private:
    double m_radius;
    DynamicColor m_fill;
    bool m_shadow;
    QWidget *m_input = nullptr;
    DynamicColor m_text = GantrixTheme::ink();
};

QLineEdit *plainLineEdit(const QString &placeholder, const QFont &font)
{
    auto *edit = new QLineEdit;
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    edit->setFont(font);
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    return edit;
}

QPlainTextEdit *plainTextPane(const QFont &font, bool readOnly)
{
    auto *edit = new QPlainTextEdit;
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(font);
    edit->setReadOnly(readOnly);
    edit->setTextInteractionFlags(
        readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::TextEditorInteraction);
    edit->viewport()->setAutoFillBackground(false);
    edit->setBackgroundVisible(false);
    ThemedScrollBar::install(edit);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return edit;
}

// ---- One audit row
//
// Built once and then filled in place: a keystroke in the search hands the page's rows new
// events, and refilling forty rows costs far less than building them.

class AuditRow : public TactileRow
{
public:
    explicit AuditRow(QWidget *parent = nullptr)
        : TactileRow(12, 8, false, parent)
    {
        auto *body = new QWidget(this);
        layout()->addWidget(body);
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);

        auto *badgeFrame = new QWidget;
        // The column is 100 pt on every row, so the details line up; a longer label ends in an
        // ellipsis inside it (its tooltip reads it whole).
        badgeFrame->setFixedWidth(100);
        auto *badgeBox = new QHBoxLayout(badgeFrame);
        badgeBox->setContentsMargins(0, 0, 0, 0);
        m_badge = new SoftBadge(QString(), SoftTone::info, badges::kDot);
        m_badge->setMaximumWidth(100);
        badgeBox->addWidget(m_badge);
        badgeBox->addStretch(1);
        row->addWidget(badgeFrame, 0, Qt::AlignTop);

        auto *col = new QVBoxLayout;
        col->setSpacing(3);
        // One line cut at the tail: a wrapping label would make every keystroke lay out forty
        // paragraphs again.
        m_preview = ToolWidgets::line(QString(), gantrixFont(GantrixType::mono), GantrixTheme::ink(), Qt::ElideRight);
        m_preview->setMinimumWidth(0);
        m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        col->addWidget(m_preview);

        m_meta = new MetaLine(6);
        m_glyph = new BrandLogoGlyph(BrandLogoKind::resolve(QString()), 12, true, false);
        m_meta->addFixed(m_glyph);
        m_client = ToolWidgets::line(QString(), systemFont(11.5, QFont::Medium), GantrixTheme::muted(), Qt::ElideRight);
        m_meta->addCapped(m_client, 145, 2);
        m_project = ToolWidgets::line(
            QString(), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder(), Qt::ElideMiddle);
        m_meta->addCapped(m_project, 135, 1);
        m_reason = ToolWidgets::line(QString(), systemFont(11.5), GantrixTheme::placeholder(), Qt::ElideRight);
        m_meta->addHideIfNarrow(m_reason, 64, 0);
        col->addWidget(m_meta);
        row->addLayout(col, 1);

        m_time = ToolWidgets::line(QString(), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder());
        row->addWidget(m_time, 0, Qt::AlignTop);
    }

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
            m_meta->setMaxWidth(m_project, reason ? std::optional<double>(135) : std::nullopt);
            m_reason->setText(reason.value_or(QString()));
            m_reason->setToolTip(reason ? plainToolTip(auditReasonsHelp(e)) : QString());
            m_reason->setVisible(reason.has_value());
            m_meta->updateGeometry();
        }
        m_time->setText(GantrixFormat::safeRelativeTimeMs(e.ts, nowMs()));
    }

private:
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

// ---- One ghost vault row

class HandleChip : public TactilePressButton
{
public:
    explicit HandleChip(QWidget *parent = nullptr)
        : TactilePressButton(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(5);
        m_symbol = new SymbolLabel(u"doc.on.doc"_s, 10, GantrixTheme::muted());
        m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_symbol);
        m_text = ToolWidgets::line(QString(), monoFont(11, QFont::Medium), GantrixTheme::ink(), Qt::ElideMiddle);
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_text->setMinimumWidth(0);
        row->addWidget(m_text, 1);
        setFixedHeight(24);
    }

    void setHandle(const QString &handle, bool copied)
    {
        m_text->setText(handle);
        m_copied = copied;
        m_symbol->setName(copied ? u"checkmark"_s : u"doc.on.doc"_s);
        const DynamicColor &ink = copied ? toneColors(SoftTone::success).ink : GantrixTheme::ink();
        m_symbol->setColor(copied ? toneColors(SoftTone::success).ink : GantrixTheme::muted());
        m_text->setColor(ink);
        setToolTip(plainToolTip(u"Click to copy ghost handle "_s + handle));
        updateGeometry();
        update();
    }
    bool copied() const { return m_copied; }

    QSize sizeHint() const override
    {
        return {int(8 + m_symbol->sizeHint().width() + 5 + m_text->sizeHint().width() + 8), 24};
    }
    QSize minimumSizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(pressOpacity());
        const QRectF r = rect();
        const QPainterPath shape = Paint::capsule(r);
        Paint::fill(
            &p, shape, (m_copied ? toneColors(SoftTone::success).fill : GantrixTheme::recessedBg()).resolve(this));
        if (!m_copied)
            Paint::strokeInside(&p, r, r.height() / 2, GantrixTheme::border().resolve(this), 0.5);
    }

private:
    SymbolLabel *m_symbol;
    GantrixLabel *m_text;
    bool m_copied = false;
};

class VaultRow : public TactileRow
{
public:
    VaultRow(VaultSystemTabView *tab, AppState &state, QWidget *parent = nullptr)
        : TactileRow(12, 8, false, parent)
        , m_tab(tab)
        , m_state(state)
    {
        m_row = static_cast<QHBoxLayout *>(layout());
    }

    void apply(const VaultSecretEntry &entry, bool copied)
    {
        if (!m_body || !(entry == m_entry))
            rebuild(entry);
        m_when->setText(vaultWhenText(entry, nowMs()));
        m_chip->setHandle(entry.handle, copied);
    }

    HandleChip *chip() const { return m_chip; }
    QAbstractButton *deleteButton() const { return m_delete; }

private:
    void rebuild(const VaultSecretEntry &entry)
    {
        m_entry = entry;
        // The handle chip and the identity share what the key and the delete button leave, the
        // chip never wider than its handle or 224 pt, so a narrow column keeps the name too.
        auto *row = new ShareRow(10, Qt::AlignVCenter);
        auto *bodyBox = new QHBoxLayout(ToolWidgets::freshBody(m_body, this));
        bodyBox->setContentsMargins(0, 0, 0, 0);
        bodyBox->addWidget(row);
        row->addFixed(new SymbolLabel(u"key"_s, 11.5, GantrixTheme::muted(), 18));

        auto *identityBox = new QWidget;
        auto *identity = new QVBoxLayout(identityBox);
        identity->setContentsMargins(0, 0, 0, 0);
        identity->setSpacing(3);
        auto *line1 = new MetaLine(6);
        auto *name = new GantrixLabel(entry.name, GantrixType::bodyMedium);
        name->setElideMode(Qt::ElideRight);
        name->setToolTip(plainToolTip(entry.name));
        line1->addFlexible(name, 1);
        auto *chipFrame = new RecessedBox(5, GantrixTheme::borderSubtle());
        chipFrame->setObjectName(u"vaultEnvChip"_s);
        auto *chipBox = new QHBoxLayout(chipFrame);
        chipBox->setContentsMargins(6, 2, 6, 2);
        auto *env
            = ToolWidgets::line(entry.envVar, monoFont(11, QFont::Medium), GantrixTheme::muted(), Qt::ElideMiddle);
        env->setToolTip(plainToolTip(entry.envVar));
        env->setMinimumWidth(0);
        chipBox->addWidget(env);
        // The name is served first, but the chip keeps its first characters beside it.
        line1->addFlexibleWithFloor(chipFrame, 0, 72);
        identity->addWidget(line1);

        auto *line2 = new MetaLine(6);
        const QFont small = systemFont(11, QFont::Normal, 0, true);
        line2->addFixed(ToolWidgets::line(vaultUsesText(entry), small, GantrixTheme::placeholder()));
        m_when = ToolWidgets::line(QString(), small, GantrixTheme::placeholder(), Qt::ElideRight);
        line2->addFlexible(m_when, 0);
        identity->addWidget(line2);
        row->addRanged(identityBox, 0, 1e9);

        m_chip = new HandleChip;
        const QString handleName = entry.name;
        QObject::connect(m_chip, &QAbstractButton::clicked, m_tab, [tab = m_tab, entry] { tab->copyHandle(entry); });
        row->addCapped(m_chip, 40, 224);

        m_delete = new QuietSecondaryButton(QString(), buttons::kQuietRowDelete);
        static_cast<QuietSecondaryButton *>(m_delete)->setSymbol(u"trash"_s);
        m_delete->setAccessibleName(u"Delete "_s + entry.name);
        m_delete->setToolTip(plainToolTip(u"Remove "_s + entry.name + u" from the keyring"_s));
        AppState *state = &m_state;
        QObject::connect(
            m_delete, &QAbstractButton::clicked, m_tab, [state, handleName] { state->deleteVaultSecret(handleName); });
        row->addFixed(m_delete);
        m_row->addWidget(m_body);
        m_body->show();
    }

    VaultSystemTabView *m_tab;
    AppState &m_state;
    VaultSecretEntry m_entry;
    QHBoxLayout *m_row;
    QWidget *m_body = nullptr;
    GantrixLabel *m_when = nullptr;
    HandleChip *m_chip = nullptr;
    QAbstractButton *m_delete = nullptr;
};

// The hairline between two metric tiles.
class VerticalRule : public QWidget
{
public:
    VerticalRule() { setFixedSize(1, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, 0.5, height()), GantrixTheme::borderSubtle().resolve(this));
    }
};

QList<TraySegmentedOption> segments(const QList<ToolOption> &options)
{
    QList<TraySegmentedOption> out;
    for (const ToolOption &o : options)
        out.append({o.value, o.label});
    return out;
}

const QList<AuditEvent> &auditOf(const AppState &state)
{
    static const QList<AuditEvent> none;
    return state.status() ? state.status()->audit : none;
}

} // namespace

VaultSystemTabView::VaultSystemTabView(AppState &state, QWidget *parent)
    : CommandTabView(parent)
    , m_state(state)
{
    m_copyReset = new QTimer(this);
    m_copyReset->setSingleShot(true);
    m_copyReset->setInterval(1400);
    connect(m_copyReset, &QTimer::timeout, this, &VaultSystemTabView::endCopiedLook);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    buildHeader(column);
    column->addWidget(new tabparts::EngineNotice(m_state));
    const auto chooseSubTab = [this](const QString &value) {
        if (const auto tab = vaultSubTabFromRawValue(value))
            setSubTab(*tab);
    };
    m_subTabs = new TraySegmentedControl(
        segments(vaultSubTabOptions()), rawValue(m_subTab), segmented::kSubTabs, chooseSubTab);
    column->addWidget(m_subTabs, 0, Qt::AlignLeft);
    // Narrower than the control at the clamp, the same control with tighter segments stands in,
    // so no sub-tab is cut.
    m_subTabsNarrow = new TraySegmentedControl(
        segments(vaultSubTabOptions()), rawValue(m_subTab), segmented::kSubTabsNarrow, chooseSubTab);
    column->addWidget(m_subTabsNarrow, 0, Qt::AlignLeft);
    contentWidthDidChange(contentWidth());
    buildAudit(column);
    buildScrubber(column);
    buildVault(column);
    buildDiagnostics(column);
    column->addStretch(1);

    connect(&m_state, &AppState::statusChanged, this, [this] {
        ++m_auditGeneration;
        refilter();
        refreshVault();
    });
    connect(&m_state, &AppState::statusUnavailableChanged, this, &VaultSystemTabView::refreshEmptyNotes);
    connect(&m_state, &AppState::redactInputChanged, this, &VaultSystemTabView::refreshScrubberInput);
    connect(&m_state, &AppState::redactReportChanged, this, &VaultSystemTabView::refreshScrubber);
    connect(&m_state, &AppState::doctorReportChanged, this, &VaultSystemTabView::refreshDiagnostics);
    connect(&m_state, &AppState::isRunningDoctorChanged, this, &VaultSystemTabView::refreshDiagnostics);
    connect(&m_state, &AppState::cliInstalledOnPathChanged, this, &VaultSystemTabView::refreshDiagnostics);
    connect(&m_state, &AppState::licenseTextChanged, this, &VaultSystemTabView::refreshDiagnostics);

    refilter();
    refreshScrubberInput();
    refreshScrubber();
    refreshVault();
    refreshDiagnostics();
    setSubTab(VaultSubTab::audit);
}

VaultSystemTabView::~VaultSystemTabView()
{
    // The typed text outlives the tab: the store keeps it for the next one.
    disconnect(&m_state, nullptr, this, nullptr);
    sendScrubberInput();
}

void VaultSystemTabView::buildHeader(QVBoxLayout *column)
{
    column->addWidget(ToolWidgets::titleBlock(u"Vault & System"_s,
        u"The security audit ledger, the live secret scrubber, the keyring ghost vault and engine benchmarks in one place."_s));
}

void VaultSystemTabView::contentWidthDidChange(qreal width)
{
    const bool fits = m_subTabs->sizeHint().width() <= width;
    m_subTabs->setVisible(fits);
    m_subTabsNarrow->setVisible(!fits);
}

void VaultSystemTabView::setSubTab(VaultSubTab tab)
{
    if (m_subTab == VaultSubTab::ghostVault && tab != VaultSubTab::ghostVault)
        endCopiedLook();
    m_subTab = tab;
    m_subTabs->setSelection(rawValue(tab));
    m_subTabsNarrow->setSelection(rawValue(tab));
    const bool audit = tab == VaultSubTab::audit;
    m_projectRow->setVisible(audit && m_state.history().current().auditProject.has_value());
    m_toolRow->setVisible(audit);
    m_auditCard->setVisible(audit);
    m_scrubberCard->setVisible(tab == VaultSubTab::scrubber);
    m_vaultCard->setVisible(tab == VaultSubTab::ghostVault);
    m_diagnostics->setVisible(tab == VaultSubTab::system);
}

// ---- Audit log

void VaultSystemTabView::buildAudit(QVBoxLayout *column)
{
    m_projectRow = new QWidget;
    auto *projectRow = new QHBoxLayout(m_projectRow);
    projectRow->setContentsMargins(0, 0, 0, 0);
    projectRow->setSpacing(6);
    projectRow->addWidget(new SymbolLabel(u"folder"_s, 12, GantrixTheme::ink()));
    const std::optional<QString> project = m_state.history().current().auditProject;
    m_projectName = ToolWidgets::line(
        project.value_or(QString()), systemFont(12, QFont::Medium), GantrixTheme::ink(), Qt::ElideMiddle, true);
    m_projectName->setMinimumWidth(0);
    projectRow->addWidget(m_projectName, 1);
    auto *allProjects = new LinkButton(u"All projects"_s, QString(), systemFont(12, QFont::Medium));
    connect(allProjects, &QAbstractButton::clicked, this, &VaultSystemTabView::showAllProjects);
    projectRow->addWidget(allProjects);
    column->addWidget(m_projectRow);

    // The filter and Export keep their ideal sizes; the search field and the gap before it share
    // the rest, and the field moves under the filter only where even its minimum is not left.
    auto *tools = new ShareRow(8, Qt::AlignVCenter);
    m_toolRow = tools;
    m_filter = new TraySegmentedControl(segments(auditFilterOptions()), m_filterAction, segmented::kCompact,
        [this](const QString &value) { setFilterAction(value); });
    tools->addFixed(m_filter);
    tools->addGap(8);

    auto *searchFrame = new InputFrame(7, GantrixTheme::surface(), true);
    searchFrame->setFixedHeight(28);
    auto *search = new QHBoxLayout(searchFrame);
    search->setContentsMargins(10, 0, 10, 0);
    search->setSpacing(6);
    search->addWidget(new SymbolLabel(u"magnifyingglass"_s, 11, GantrixTheme::placeholder()));
    m_search = plainLineEdit(u"Search events..."_s, systemFont(11.5));
    searchFrame->setInput(m_search);
    search->addWidget(m_search, 1);
    auto *clear = new TactilePressButton;
    auto *clearBox = new QHBoxLayout(clear);
    clearBox->setContentsMargins(0, 0, 0, 0);
    auto *clearSymbol = new SymbolLabel(u"xmark.circle.fill"_s, 11, GantrixTheme::placeholder());
    clearSymbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    clearBox->addWidget(clearSymbol);
    clear->setFixedSize(clearSymbol->sizeHint());
    clear->setToolTip(u"Clear search"_s);
    connect(clear, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
    m_searchClear = clear;
    search->addWidget(clear);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setSearchText(text); });
    tools->addRanged(searchFrame, 150, 220);

    auto *exportButton = new QuietSecondaryButton(u"Export JSON"_s, buttons::kQuiet);
    m_export = exportButton;
    connect(exportButton, &QAbstractButton::clicked, this, &VaultSystemTabView::exportAuditJson);
    tools->addFixed(exportButton);
    column->addWidget(m_toolRow);

    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *header = nullptr;
    QWidget *headerWidget = tabparts::cardHeader(u"Security Audit Ledger"_s, &header);
    m_auditCount = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount);
    header->addWidget(m_auditCount);
    header->addStretch(1);
    card->setHeader(headerWidget);

    m_auditEmpty = new QWidget;
    auto *empty = new QHBoxLayout(m_auditEmpty);
    empty->setContentsMargins(12, 12, 12, 12);
    empty->setSpacing(10);
    m_auditEmptyText = ToolWidgets::wrapping(auditEmptyText(false), GantrixType::detail);
    empty->addWidget(m_auditEmptyText, 1);
    m_clearFilters = new QuietSecondaryButton(u"Clear filters"_s, buttons::kQuietRowGhost);
    connect(m_clearFilters, &QAbstractButton::clicked, this, &VaultSystemTabView::clearFilters);
    empty->addWidget(m_clearFilters);
    card->contentLayout()->addWidget(m_auditEmpty);
    m_auditList = new KeyedRowList(14);
    m_auditList->setRecycling(true);
    card->contentLayout()->addWidget(m_auditList);

    m_auditFooterBox = tabparts::cardFooter(QString());
    m_auditFooter = m_auditFooterBox->findChild<GantrixLabel *>();
    m_auditFooter->setFont(systemFont(11.5, QFont::Normal, 0, true));
    card->setFooter(m_auditFooterBox);
    m_auditCard = card;
    column->addWidget(card);
}

AuditFilter VaultSystemTabView::auditFilter() const
{
    return {m_state.history().current().auditProject, m_filterAction, m_searchText};
}

void VaultSystemTabView::setFilterAction(const QString &value)
{
    m_filter->setSelection(value);
    if (value == m_filterAction)
        return;
    m_filterAction = value;
    refilter();
}

void VaultSystemTabView::setSearchText(const QString &text)
{
    if (m_search->text() != text)
        m_search->setText(text); // comes back through textChanged
    if (text == m_searchText)
        return;
    m_searchText = text;
    refilter();
}

void VaultSystemTabView::refilter()
{
    const QList<AuditEvent> &events = auditOf(m_state);
    const AuditFilter filter = auditFilter();
    // The folded search buffer is built once per audit list, the first time a search needs it.
    const bool searching = !trimmedExceptLineBreaks(filter.search).isEmpty();
    if (searching && !m_searchIndex.isFor(m_auditGeneration))
        m_searchIndex = AuditSearchIndex(events, m_auditGeneration);
    const bool sameList = m_lastGeneration == m_auditGeneration;
    // Answers kept for this list, project and action filter only.
    if (!m_lastFilter || !sameList || m_lastFilter->project != filter.project || m_lastFilter->action != filter.action)
        m_searchCache.clear();
    const auto cached = m_searchCache.constFind(filter.search);
    if (cached != m_searchCache.constEnd()) {
        m_filtered = *cached;
    } else if (searching && m_lastFilter && sameList && m_lastFilter->project == filter.project
        && m_lastFilter->action == filter.action && !trimmedExceptLineBreaks(m_lastFilter->search).isEmpty()
        && filter.search.toCaseFolded().contains(m_lastFilter->search.toCaseFolded())) {
        // Whatever holds the longer text holds the shorter one: only the last matches can match.
        m_filtered = m_searchIndex.filterWithin(events, filter, m_filtered);
    } else {
        m_filtered = m_searchIndex.filter(events, filter);
    }
    if (m_searchCache.size() >= 32)
        m_searchCache.clear();
    m_searchCache.insert(filter.search, m_filtered);
    m_lastFilter = filter;
    m_lastGeneration = m_auditGeneration;
    refreshAuditView();
}

void VaultSystemTabView::refreshAuditView()
{
    const QList<AuditEvent> &events = auditOf(m_state);
    const qsizetype matching = m_filtered.size();
    const bool active = auditFiltersActive(auditFilter());
    m_searchClear->setVisible(!m_searchText.isEmpty());
    m_auditCount->setCount(int(std::min<qsizetype>(matching, 1 << 30)));
    m_auditEmpty->setVisible(matching == 0);
    m_auditEmptyText->setText(tabparts::listNote(m_state, auditEmptyText(active)));
    m_clearFilters->setVisible(active);
    m_auditList->setVisible(matching > 0);
    const auto footer = auditFooterText(matching);
    m_auditFooterBox->setVisible(footer.has_value());
    m_auditFooter->setText(footer.value_or(QString()));

    // Only the first 40 are ever built, however many match.
    QStringList ids;
    const qsizetype shown = std::min(matching, kAuditRowCap);
    ids.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i)
        ids.append(events[m_filtered[i]].id);
    m_auditList->setRowsOf<AuditRow>(
        ids, [] { return new AuditRow; }, [&](AuditRow *row, qsizetype i) { row->apply(events[m_filtered[i]]); });
}

void VaultSystemTabView::clearFilters()
{
    if (m_state.history().current().auditProject) {
        // A new location: the shell builds a fresh tab for it, whose filters start cleared.
        m_state.visit(CommandTab::Vault, std::nullopt);
    }
    setFilterAction(u"all"_s);
    setSearchText(QString());
}

void VaultSystemTabView::showAllProjects()
{
    m_state.visit(CommandTab::Vault, std::nullopt);
}

void VaultSystemTabView::exportAuditJson()
{
    // The dialog belongs to the window: the shell may replace this tab while it is open.
    const QPointer<VaultSystemTabView> self(this);
    const auto path = platform::FileDialogs::current().chooseSaveFile(window(), u"Export Audit Log"_s,
        QString::fromLatin1(kAuditExportFileName), QString::fromLatin1(kAuditExportFilter));
    if (!self || !path || path->isEmpty())
        return;
    // The export holds what the filters match now, not only the rows shown. A long list takes
    // a while to encode and reach the disk: that runs on a worker, so the window keeps painting,
    // and the store (which outlives this tab) reports the outcome.
    const QList<AuditEvent> events = auditOf(m_state);
    const QList<qsizetype> selection = m_filtered;
    const QString target = *path;
    auto *watcher = new QFutureWatcher<std::optional<QString>>(&m_state);
    AppState *state = &m_state;
    connect(watcher, &QFutureWatcherBase::finished, state, [state, watcher, count = selection.size()] {
        watcher->deleteLater();
        const std::optional<QString> error = watcher->result();
        if (error)
            state->showToast(u"Export failed: "_s + *error, ToastAccent::crimson);
        else
            state->showToast(auditExportToast(count), ToastAccent::accent);
    });
    watcher->setFuture(QtConcurrent::run([events, selection, target]() -> std::optional<QString> {
        return writeAuditSelectionAtomically(target, events, selection);
    }));
}

// ---- Secret scrubber

void VaultSystemTabView::buildScrubber(QVBoxLayout *column)
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *header = nullptr;
    QWidget *headerWidget = tabparts::cardHeader(u"Interactive Secret Scrubber"_s, &header);
    header->addStretch(1);
    m_scrubBadge = ToolWidgets::badge(scrubberResultBadge(0));
    header->addWidget(m_scrubBadge);
    card->setHeader(headerWidget);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(14);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *sample = new QuietSecondaryButton(u"Load Sample .env Leak"_s, buttons::kQuiet);
    connect(sample, &QAbstractButton::clicked, this, [this] { m_state.loadSampleSecretLeak(); });
    buttons->addWidget(sample);
    auto *scrub = new BeveledPrimaryButton(u"Scrub Input"_s, buttons::kPrimary);
    m_scrubButton = scrub;
    connect(scrub, &QAbstractButton::clicked, this, [this] {
        sendScrubberInput();
        m_state.runRedactPlayground();
    });
    buttons->addWidget(scrub);
    buttons->addStretch(1);
    col->addLayout(buttons);

    auto *panes = new QHBoxLayout;
    panes->setSpacing(12);
    const auto pane = [&](const QString &label, const DynamicColor &labelColor, QPlainTextEdit *edit) {
        auto *paneCol = new QVBoxLayout;
        paneCol->setSpacing(5);
        paneCol->addWidget(ToolWidgets::line(label, systemFont(11.5, QFont::Medium), labelColor));
        auto *frame = new InputFrame(8, GantrixTheme::recessedBg(), false);
        frame->setFixedHeight(170);
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(8, 8, 8, 8);
        inner->addWidget(edit);
        frame->setInput(edit);
        paneCol->addWidget(frame);
        panes->addLayout(paneCol, 1);
    };
    m_scrubInput = plainTextPane(monoFont(11.5), false);
    pane(u"Input"_s, GantrixTheme::muted(), m_scrubInput);
    m_scrubOutput = plainTextPane(monoFont(11.5), true);
    pane(u"Redacted Output"_s, toneColors(SoftTone::success).ink, m_scrubOutput);
    col->addLayout(panes);
    // A keystroke only marks the text as changed: copying out a long text on every key would
    // cost more than the key itself. The store gets it when it is sent and when the tab goes.
    connect(m_scrubInput, &QPlainTextEdit::textChanged, this, [this] { m_scrubInputEdited = true; });

    m_categories = new QScrollArea;
    auto *scroll = static_cast<QScrollArea *>(m_categories);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_categoriesRow = new QWidget;
    m_categoriesRow->setAutoFillBackground(false);
    auto *catRow = new QHBoxLayout(m_categoriesRow);
    catRow->setContentsMargins(0, 0, 0, 0);
    catRow->setSpacing(6);
    scroll->setWidget(m_categoriesRow);
    // A scroll area paints its widget's background; the badges sit on the card.
    m_categoriesRow->setAutoFillBackground(false);
    scroll->setFixedHeight(22);
    col->addWidget(m_categories);
    card->setContent(body);
    card->setFooter(tabparts::cardFooter(
        u"Scrubbing runs directly through the engine's own compiled redaction code. Raw secrets are never stored."_s));
    m_scrubberCard = card;
    column->addWidget(card);
}

void VaultSystemTabView::sendScrubberInput()
{
    if (!m_scrubInputEdited)
        return;
    m_scrubInputEdited = false;
    m_sendingScrubberInput = true;
    m_state.setRedactInput(m_scrubInput->toPlainText());
    m_sendingScrubberInput = false;
}

void VaultSystemTabView::refreshScrubberInput()
{
    // The store's text replaces what is typed (the sample does so without asking); the text
    // the editor itself just sent is already there.
    if (m_sendingScrubberInput)
        return;
    m_scrubInput->setPlainText(m_state.redactInput());
    m_scrubInputEdited = false;
}

void VaultSystemTabView::refreshScrubber()
{
    const auto &report = m_state.redactReport();
    m_scrubBadge->setVisible(report.has_value());
    if (report) {
        ToolWidgets::applyBadge(m_scrubBadge, scrubberResultBadge(report->count));
        m_scrubOutput->setPlainText(report->text);
    } else {
        m_scrubOutput->setPlainText(scrubberPlaceholder());
    }
    // The frame re-themes its input at every paint, so the colour is set on the frame.
    static_cast<InputFrame *>(m_scrubOutput->parentWidget())
        ->setTextColor(report ? GantrixTheme::ink() : GantrixTheme::placeholder());

    auto *row = static_cast<QHBoxLayout *>(m_categoriesRow->layout());
    while (row->count() > 0) {
        QLayoutItem *item = row->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool showCategories = report && !report->categories.isEmpty();
    m_categories->setVisible(showCategories);
    if (showCategories) {
        for (const QString &c : report->categories)
            row->addWidget(ToolWidgets::badge({scrubberCategoryText(c), SoftTone::warning}));
        for (SoftBadge *b : m_categoriesRow->findChildren<SoftBadge *>(Qt::FindDirectChildrenOnly))
            b->show();
        row->addStretch(1);
    }
}

// ---- Ghost vault

void VaultSystemTabView::buildVault(QVBoxLayout *column)
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *header = nullptr;
    QWidget *headerWidget = tabparts::cardHeader(u"Keyring Ghost Secrets"_s, &header);
    m_vaultCount = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount);
    header->addWidget(m_vaultCount);
    header->addStretch(1);
    header->addWidget(ToolWidgets::badge({u"System keyring"_s, SoftTone::info, true}));
    card->setHeader(headerWidget);

    auto *form = new QWidget;
    auto *formCol = new QVBoxLayout(form);
    formCol->setContentsMargins(14, 14, 14, 14);
    formCol->setSpacing(12);
    formCol->addWidget(ToolWidgets::wrapping(
        u"Secrets live in the system keyring. Agents receive opaque gantrix_ghost_... handles that corvantix injects only at execution and scrubs from every output."_s,
        GantrixType::detail));
    // The button keeps its ideal size and the fields give way, down to their minimums; below
    // those the button, then the Value field, move to a line of their own.
    auto *fields = new ShareRow(8, Qt::AlignBottom);
    fields->setLineSpacing(10);
    const auto field = [&](const QString &label, const QString &placeholder, int minW, int maxW, bool secret) {
        auto *column = new QWidget;
        auto *fieldCol = new QVBoxLayout(column);
        fieldCol->setContentsMargins(0, 0, 0, 0);
        fieldCol->setSpacing(4);
        fieldCol->addWidget(ToolWidgets::line(label, systemFont(11, QFont::Medium), GantrixTheme::muted()));
        auto *frame = new InputFrame(7, GantrixTheme::recessedBg(), false);
        frame->setFixedHeight(28);
        auto *inner = new QHBoxLayout(frame);
        // The line edit keeps 4 px of its own before its text: together they make the 9 pt inset.
        inner->setContentsMargins(5, 0, 5, 0);
        QLineEdit *edit = plainLineEdit(placeholder, monoFont(11.5));
        if (secret) {
            // The value is masked on screen (and so in any image of it) and never kept elsewhere.
            edit->setEchoMode(QLineEdit::Password);
            edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        }
        inner->addWidget(edit);
        frame->setInput(edit);
        fieldCol->addWidget(frame);
        // A field gives way no further than its placeholder allows (the line edit keeps 2 px
        // each side beyond the inset), within its range.
        const double placeholderNeeds
            = std::ceil(QFontMetricsF(edit->font()).horizontalAdvance(placeholder)) + 2 * 5 + 2 * 4;
        const double max = maxW > 0 ? maxW : 1e9;
        fields->addRanged(column, std::clamp(placeholderNeeds, double(minW), max), max);
        connect(edit, &QLineEdit::textChanged, this, &VaultSystemTabView::refreshVaultSaveEnabled);
        return edit;
    };
    m_vaultName = field(u"Name"_s, u"stripe_live"_s, 96, 132, false);
    m_vaultEnv = field(u"ENV_VAR"_s, u"STRIPE_API_KEY"_s, 116, 164, false);
    m_vaultValue = field(u"Value"_s, u"Paste secret..."_s, 110, 0, true);
    connect(m_vaultValue, &QLineEdit::returnPressed, this, &VaultSystemTabView::submitVaultSecret);
    m_saveButton = new BeveledPrimaryButton(u"Save to Keyring"_s, buttons::kPrimary);
    connect(m_saveButton, &QAbstractButton::clicked, this, &VaultSystemTabView::submitVaultSecret);
    fields->addFixed(m_saveButton);
    formCol->addWidget(fields);
    card->contentLayout()->addWidget(form);
    card->contentLayout()->addWidget(new GroupDivider(0));

    auto *emptyBox = new QWidget;
    auto *emptyCol = new QVBoxLayout(emptyBox);
    emptyCol->setContentsMargins(14, 14, 14, 14);
    m_vaultEmpty = ToolWidgets::wrapping(kVaultEmptyNote, GantrixType::detail);
    emptyCol->addWidget(m_vaultEmpty);
    card->contentLayout()->addWidget(emptyBox);
    m_vaultList = new KeyedRowList(14);
    card->contentLayout()->addWidget(m_vaultList);
    card->setFooter(tabparts::cardFooter(
        u"Raw secrets are piped over stdin into the system keyring and never stored in corvantix config files or exposed in process arguments."_s));
    m_vaultCard = card;
    // The copied look ends with the card: shown again later, no row claims a stale copy.
    card->installEventFilter(this);
    column->addWidget(card);
    refreshVaultSaveEnabled();
}

void VaultSystemTabView::setVaultFields(const QString &name, const QString &envVar, const QString &value)
{
    m_vaultName->setText(name);
    m_vaultEnv->setText(envVar);
    m_vaultValue->setText(value);
}

QString VaultSystemTabView::vaultName() const
{
    return m_vaultName->text();
}

QString VaultSystemTabView::vaultEnvVar() const
{
    return m_vaultEnv->text();
}

bool VaultSystemTabView::vaultValueEmpty() const
{
    return m_vaultValue->text().isEmpty();
}

QList<QWidget *> VaultSystemTabView::vaultEnvChips() const
{
    QList<QWidget *> chips;
    for (QWidget *chip : m_vaultList->findChildren<QWidget *>(u"vaultEnvChip"_s))
        if (chip->isVisibleTo(m_vaultList))
            chips.append(chip);
    return chips;
}

void VaultSystemTabView::refreshVaultSaveEnabled()
{
    m_saveButton->setEnabled(vaultSaveEnabled(m_vaultName->text(), m_vaultEnv->text(), m_vaultValue->text()));
}

void VaultSystemTabView::submitVaultSecret()
{
    const QString name = m_vaultName->text().trimmed();
    const QString envVar = m_vaultEnv->text().trimmed();
    if (!vaultSaveEnabled(name, envVar, m_vaultValue->text()))
        return;
    m_state.addVaultSecret(name, envVar, m_vaultValue->text());
    m_vaultName->clear();
    m_vaultEnv->clear();
    // Overwrite the field's buffer, then empty it: the value lives nowhere once handed over.
    m_vaultValue->setText(QString(m_vaultValue->text().size(), QChar(u' ')));
    m_vaultValue->clear();
}

void VaultSystemTabView::copyHandle(const VaultSecretEntry &entry)
{
    m_state.copyToClipboard(entry.handle, u"ghost handle "_s + entry.handle);
    m_copiedHandleId = entry.name;
    m_copyReset->start();
    refreshVault();
}

bool VaultSystemTabView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_vaultCard && event->type() == QEvent::Hide)
        endCopiedLook();
    return CommandTabView::eventFilter(watched, event);
}

void VaultSystemTabView::endCopiedLook()
{
    m_copyReset->stop();
    if (!m_copiedHandleId)
        return;
    m_copiedHandleId.reset();
    refreshVault();
}

void VaultSystemTabView::refreshEmptyNotes()
{
    m_auditEmptyText->setText(tabparts::listNote(m_state, auditEmptyText(auditFiltersActive(auditFilter()))));
    m_vaultEmpty->setText(tabparts::listNote(m_state, kVaultEmptyNote));
}

void VaultSystemTabView::refreshVault()
{
    m_vaultEmpty->setText(tabparts::listNote(m_state, kVaultEmptyNote));
    static const QList<VaultSecretEntry> none;
    const QList<VaultSecretEntry> &entries = m_state.status() ? m_state.status()->vaultSecrets : none;
    m_vaultCount->setCount(int(std::min<qsizetype>(entries.size(), 1 << 30)));
    m_vaultEmpty->parentWidget()->setVisible(entries.isEmpty());
    m_vaultList->setVisible(!entries.isEmpty());
    m_vaultList->setRowsOf<VaultRow>(
        ToolWidgets::idsOf(entries, [](const VaultSecretEntry &e) { return e.name; }),
        [this] { return new VaultRow(this, m_state); },
        [&](VaultRow *row, qsizetype i) { row->apply(entries[i], m_copiedHandleId == entries[i].name); });
}

// ---- Diagnostics

void VaultSystemTabView::buildDiagnostics(QVBoxLayout *column)
{
    m_diagnostics = new QWidget;
    auto *diagCol = new QVBoxLayout(m_diagnostics);
    diagCol->setContentsMargins(0, 0, 0, 0);
    diagCol->setSpacing(12);

    auto *bench = new TrayCard(cards::kTab);
    QHBoxLayout *header = nullptr;
    QWidget *headerWidget = tabparts::cardHeader(u"Engine Latency & Health"_s, &header);
    header->addStretch(1);
    m_benchBadge = ToolWidgets::badge({QString(), SoftTone::success, true});
    header->addWidget(m_benchBadge);
    bench->setHeader(headerWidget);
    auto *body = new QWidget;
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(14, 14, 14, 14);
    bodyCol->setSpacing(14);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ToolWidgets::wrapping(u"Native engine on this machine"_s, GantrixType::bodyMedium));
    texts->addWidget(ToolWidgets::wrapping(
        u"Measures built-in execution, 12x parallel burst, inotify file-watch cache, and shell spawn baseline."_s,
        GantrixType::detail));
    top->addLayout(texts, 1);
    m_benchButton = new BeveledPrimaryButton(u"Run Benchmark"_s, buttons::kPrimary);
    // The label turns to "Running..." without the button changing width.
    m_benchButton->setMinimumWidth(m_benchButton->sizeHint().width());
    connect(m_benchButton, &QAbstractButton::clicked, this, [this] { m_state.runDoctorBenchmark(); });
    top->addWidget(m_benchButton);
    bodyCol->addLayout(top);

    auto *tiles = new RecessedBox(8, GantrixTheme::borderSubtle());
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 10, 0, 10);
    tileRow->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            tileRow->addWidget(new VerticalRule, 0, Qt::AlignVCenter);
        auto *tile = new QWidget;
        auto *tileCol = new QVBoxLayout(tile);
        tileCol->setContentsMargins(8, 0, 8, 0);
        tileCol->setSpacing(2);
        auto *value = ToolWidgets::line(
            QString(), systemFont(14, QFont::DemiBold, -0.2, true), GantrixTheme::ink(), Qt::ElideRight);
        value->setAlignment(Qt::AlignCenter);
        value->setMinimumWidth(0);
        value->setMinimumScale(0.8);
        auto *title = ToolWidgets::line(QString(), systemFont(11), GantrixTheme::muted(), Qt::ElideRight);
        title->setAlignment(Qt::AlignCenter);
        title->setMinimumWidth(0);
        title->setMinimumScale(0.85);
        tileCol->addWidget(value);
        tileCol->addWidget(title);
        m_tileValues.append(value);
        m_tileTitles.append(title);
        tileRow->addWidget(tile, 1);
    }
    m_tiles = tiles;
    bodyCol->addWidget(tiles);
    bench->setContent(body);
    diagCol->addWidget(bench);

    auto *cli = new TrayCard(cards::kTab);
    QHBoxLayout *cliHeader = nullptr;
    QWidget *cliHeaderWidget = tabparts::cardHeader(u"Terminal Command Line"_s, &cliHeader);
    cliHeader->addStretch(1);
    cli->setHeader(cliHeaderWidget);
    const auto cliRow = [&](QWidget *title, const QString &description) {
        auto *row = new TactileRow(12, 8, true);
        auto *h = static_cast<QHBoxLayout *>(row->layout());
        h->setSpacing(10);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(title);
        text->addWidget(ToolWidgets::wrapping(description, GantrixType::detail));
        h->addLayout(text, 1);
        return std::pair{row, h};
    };
    auto *installTitle = new QWidget;
    auto *installTitleRow = new QHBoxLayout(installTitle);
    installTitleRow->setContentsMargins(0, 0, 0, 0);
    installTitleRow->setSpacing(0);
    installTitleRow->addWidget(new GantrixLabel(u"Install "_s, GantrixType::bodyMedium));
    installTitleRow->addWidget(ToolWidgets::line(u"gantrix"_s, monoFont(11.5, QFont::Medium), GantrixTheme::ink()));
    installTitleRow->addWidget(new GantrixLabel(u" CLI"_s, GantrixType::bodyMedium));
    installTitleRow->addStretch(1);
    auto [installRow, installLayout]
        = cliRow(installTitle, u"Links ~/.local/bin/gantrix to the bundled native binary."_s);
    m_installed = ToolWidgets::badge({u"Installed"_s, SoftTone::success, true});
    installLayout->addWidget(m_installed);
    auto *install = new QuietSecondaryButton(u"Install CLI"_s, buttons::kQuiet);
    connect(install, &QAbstractButton::clicked, this, [this] { m_state.installCliSymlink(); });
    installLayout->addWidget(install);
    cli->contentLayout()->addWidget(installRow);
    cli->contentLayout()->addWidget(new GroupDivider(14));
    auto [noticesRow, noticesLayout]
        = cliRow(new GantrixLabel(u"Third-Party Open-Source Notices"_s, GantrixType::bodyMedium),
            u"Includes MIT and permissive open-source notices for bundled components."_s);
    auto *view = new QuietSecondaryButton(u"View Licenses"_s, buttons::kQuiet);
    connect(view, &QAbstractButton::clicked, this, [this] { setShowLicenses(true); });
    noticesLayout->addWidget(view);
    cli->contentLayout()->addWidget(noticesRow);
    diagCol->addWidget(cli);
    column->addWidget(m_diagnostics);
}

void VaultSystemTabView::refreshDiagnostics()
{
    const auto &report = m_state.doctorReport();
    m_benchBadge->setVisible(report.has_value());
    m_tiles->setVisible(report.has_value());
    if (report) {
        m_benchBadge->setText(benchCompletedText(*report));
        const QList<BenchTile> tiles = gantrix::benchTiles(*report);
        for (qsizetype i = 0; i < tiles.size() && i < m_tileValues.size(); ++i) {
            m_tileValues[i]->setText(tiles[i].value);
            m_tileValues[i]->setColor(tiles[i].highlight ? toneColors(SoftTone::success).ink : GantrixTheme::ink());
            m_tileTitles[i]->setText(tiles[i].title);
        }
    }
    m_benchButton->setEnabled(!m_state.isRunningDoctor());
    ToolWidgets::setPrimaryText(m_benchButton, m_state.isRunningDoctor() ? u"Running..."_s : u"Run Benchmark"_s);
    m_installed->setVisible(m_state.cliInstalledOnPath());
}

void VaultSystemTabView::setShowLicenses(bool on)
{
    m_showLicenses = on;
    if (!on) {
        if (m_licenses)
            m_licenses->hide();
        return;
    }
    if (!m_licenses) {
        // The same notices sheet the Settings tab opens.
        m_licenses = new LicensesSheet(m_state, this);
        connect(m_licenses, &QDialog::finished, this, [this] { m_showLicenses = false; });
    }
    m_licenses->open();
}

} // namespace gantrix
