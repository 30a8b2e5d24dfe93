/*
 * Takes a name, an environment variable and a secret value from a form, hands them to AppState,
 * and lists the secrets found in its status, each row with a chip that copies the handle and a
 * button that deletes the entry. The form and the delete button change nothing in the list
 * themselves: a new status arrives through statusChanged, and refresh then matches rows to entries
 * by name. A row rebuilds its widgets when its entry differs and otherwise renews just the time
 * text and the chip. Which row looks copied is held by the view as an optional entry name, cleared
 * by a single-shot timer or when the view is hidden.
 */
#include "ui/commandcenter/tools/GhostVaultView.h"

#include "core/commandcenter/tools/VaultSystemRules.h"
#include "core/store/AppState.h"
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/InputFrame.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

constexpr struct
{
    // The form: the note, then the three fields and the button in a row.
    int formInset = 14;
    int formSpacing = 12;
    // Between the lines the fields and the button break onto when the row is narrow.
    double fieldLineSpacing = 10;
    int fieldLabelSpacing = 4;
    double fieldCornerRadius = 7;
    int fieldHeight = 28;
    // With the line edit's own text margin, the field's 9 pt inset.
    int fieldInset = 5;
    // Given to no widget; it only enters the width that buildForm works out for a placeholder.
    int lineEditTextMargin = 4;
    // The placeholder's measured need is clamped between these two, and the upper one is also the
    // widest the field grows: a need of 80 becomes 96, one of 140 becomes 132.
    double nameMinWidth = 96;
    double nameMaxWidth = 132;
    double envVarMinWidth = 116;
    double envVarMaxWidth = 164;
    double valueMinWidth = 110;
    // What takes the rest of a row.
    double unbounded = 1e9;
    // The note shown in place of an empty list.
    int emptyInset = 14;
    // Row: the identity block's two lines, and the env-var chip on the first.
    int identityLineSpacing = 3;
    // The larger number is served first, so the name at 1 gets its width before the env-var chip
    // at 0.
    int namePriority = 1;
    int envChipPriority = 0;
    int envChipPaddingX = 6;
    int envChipPaddingY = 2;
    double envChipFloor = 72;
    int whenPriority = 0;
    // The handle chip.
    int chipPadding = 8;
    int chipSpacing = 5;
    int chipHeight = 24;
    // Used twice: as the chip's own minimum size and as the lower bound the row lays it out with.
    int chipMinWidth = 40;
    double chipMaxWidth = 224;
    double chipBorderWidth = 0.5;
} kMetrics;

// How long a copied handle keeps its checkmark.
constexpr int kCopiedLookMs = 1400;

constexpr TextStyle kFieldLabelText = {11, QFont::Medium};
// A secret's row: the chip and the identity beside the key and the delete button.
constexpr ShareRowStyle kEntryRow = [] {
    // A lambda run on the spot lets one field of the shared style be changed while the result
    // stays a compile-time constant.
    ShareRowStyle s = sharerows::kControls;
    s.spacing = 10;
    return s;
}();
// The form: the fields and the button aligned at their bottoms.
constexpr ShareRowStyle kFormRow = [] {
    ShareRowStyle s = sharerows::kControls;
    // A field is a label above a frame while the button has no label, so only bottom alignment
    // puts the button level with the frames.
    s.vertical = Qt::AlignBottom;
    return s;
}();
constexpr RecessedBoxStyle kEnvChip{.radius = 5};
constexpr TextStyle kEnvChipText = {11, QFont::Medium, 0, false, true};
constexpr TextStyle kUsesText = {11, QFont::Normal, 0, true};
constexpr TextStyle kHandleText = {11, QFont::Medium, 0, false, true};
constexpr SymbolStyle kCopySymbol{.pointSize = 10};

// Both the constructor and refreshEmptyNote use this text, the latter as the note it hands to
// listNote.
const QString kVaultEmptyNote
    = u"No ghost secrets stored in the keyring yet. Save an API key or connection URL above to generate an agent-safe handle."_s;

quint64 nowMs()
{
    // Qt's value is signed; the cast keeps it exact for a clock set at or after 1970.
    return quint64(QDateTime::currentMSecsSinceEpoch());
}

// ---- One ghost vault row

class HandleChip : public TactilePressButton
{
public:
    // The symbol and the text are child widgets in a layout on the button itself, so paintEvent
    // has only the capsule to draw.
    explicit HandleChip(QWidget *parent = nullptr)
        : TactilePressButton(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kMetrics.chipPadding, 0, kMetrics.chipPadding, 0);
        row->setSpacing(kMetrics.chipSpacing);
        m_symbol = new SymbolLabel(u"doc.on.doc"_s, kCopySymbol, GantrixTheme::muted());
        // Both children let the mouse through, so a press on the symbol or the text reaches the
        // button just as one on the bare capsule does.
        m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_symbol);
        m_text = ToolWidgets::line(QString(), gantrixFont(kHandleText), GantrixTheme::ink(), Qt::ElideMiddle);
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Lets the layout squeeze the text below its natural width; it is then shortened in the
        // middle, which keeps the start and the end of the handle readable.
        m_text->setMinimumWidth(0);
        row->addWidget(m_text, 1);
        setFixedHeight(kMetrics.chipHeight);
    }

    // Changes all that depends on the copied flag in one go: symbol, colours and, through
    // m_copied, the capsule. It runs at each apply, since the flag is not part of the entry and so
    // never causes a rebuild.
    void setHandle(const QString &handle, bool copied)
    {
        m_text->setText(handle);
        m_copied = copied;
        m_symbol->setName(copied ? u"checkmark"_s : u"doc.on.doc"_s);
        const DynamicColor &ink = copied ? toneColors(SoftTone::success).ink : GantrixTheme::ink();
        m_symbol->setColor(copied ? toneColors(SoftTone::success).ink : GantrixTheme::muted());
        m_text->setColor(ink);
        setToolTip(plainToolTip(u"Click to copy ghost handle "_s + handle));
        // The size hint follows the text and the symbol, so the surrounding row has to measure the
        // chip again; the repaint is for the fill and border.
        updateGeometry();
        update();
    }
    bool copied() const { return m_copied; }

    QSize sizeHint() const override
    {
        // With a symbol 10 wide and a text 150 wide this gives 8 + 10 + 5 + 150 + 8 = 181. A text
        // of 200 gives 231, which the row then holds at its cap of 224.
        return {int(kMetrics.chipPadding + m_symbol->sizeHint().width() + kMetrics.chipSpacing
                    + m_text->sizeHint().width() + kMetrics.chipPadding),
            kMetrics.chipHeight};
    }
    QSize minimumSizeHint() const override { return {kMetrics.chipMinWidth, kMetrics.chipHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // This opacity reaches only what this painter draws, the capsule; the symbol and the text
        // paint themselves.
        p.setOpacity(pressOpacity());
        const QRectF r = rect();
        const QPainterPath shape = Paint::capsule(r);
        Paint::fill(
            &p, shape, (m_copied ? toneColors(SoftTone::success).fill : GantrixTheme::recessedBg()).resolve(this));
        // The copied look has a tinted fill and no hairline. Half the height, 12 at the fixed 24,
        // makes the line follow the capsule's ends.
        if (!m_copied)
            Paint::strokeInside(&p, r, r.height() / 2, GantrixTheme::border().resolve(this), kMetrics.chipBorderWidth);
    }

private:
    SymbolLabel *m_symbol;
    GantrixLabel *m_text;
    bool m_copied = false;
};

class VaultRow : public TactileRow
{
public:
    VaultRow(GhostVaultView *view, AppState &state, QWidget *parent = nullptr)
        : TactileRow(tactilerows::kListRow, false, parent)
        , m_view(view)
        , m_state(state)
    {
        // The cast is unchecked: it relies on TactileRow having already created a QHBoxLayout as
        // this widget's layout.
        m_row = static_cast<QHBoxLayout *>(layout());
    }

    // The rebuild must come first, as m_when and m_chip are null before it. The time text ages
    // with the clock and the copied look with the view, so both are set even when the entry is
    // equal. Copying a handle therefore leaves the clicked chip in place and merely changes its
    // look.
    void apply(const VaultSecretEntry &entry, bool copied)
    {
        if (!m_body || !(entry == m_entry))
            rebuild(entry);
        m_when->setText(vaultWhenText(entry, nowMs()));
        m_chip->setHandle(entry.handle, copied);
    }

    // Null until the first apply and replaced at each rebuild, so a pointer from here should not
    // be kept across a refresh. The same goes for the delete button.
    HandleChip *chip() const { return m_chip; }
    QAbstractButton *deleteButton() const { return m_delete; }

private:
    void rebuild(const VaultSecretEntry &entry)
    {
        // Kept for the comparison in the next apply.
        m_entry = entry;
        // The handle chip and the identity share what the key and the delete button leave, the
        // chip never wider than its handle or its cap, so a narrow column keeps the name too.
        auto *row = new ShareRow(kEntryRow);
        // This call is what sets m_body: nothing else in the class assigns it, and the last lines
        // here put it into the row.
        auto *bodyBox = new QHBoxLayout(ToolWidgets::freshBody(m_body, this));
        bodyBox->setContentsMargins(0, 0, 0, 0);
        bodyBox->addWidget(row);
        row->addFixed(new SymbolLabel(u"key"_s, symbols::kRowIcon, GantrixTheme::muted()));

        auto *identityBox = new QWidget;
        auto *identity = new QVBoxLayout(identityBox);
        identity->setContentsMargins(0, 0, 0, 0);
        identity->setSpacing(kMetrics.identityLineSpacing);
        auto *line1 = new MetaLine;
        auto *name = new GantrixLabel(entry.name, GantrixType::bodyMedium);
        name->setElideMode(Qt::ElideRight);
        name->setToolTip(plainToolTip(entry.name));
        line1->addFlexible(name, kMetrics.namePriority);
        auto *chipFrame = new RecessedBox(kEnvChip, GantrixTheme::borderSubtle());
        // GhostVaultView::envChips finds the chips by this name, so the two strings must change
        // together.
        chipFrame->setObjectName(u"vaultEnvChip"_s);
        auto *chipBox = new QHBoxLayout(chipFrame);
        chipBox->setContentsMargins(
            kMetrics.envChipPaddingX, kMetrics.envChipPaddingY, kMetrics.envChipPaddingX, kMetrics.envChipPaddingY);
        auto *env = ToolWidgets::line(entry.envVar, gantrixFont(kEnvChipText), GantrixTheme::muted(), Qt::ElideMiddle);
        env->setToolTip(plainToolTip(entry.envVar));
        // With no minimum of its own the label can shrink, and the floor given to the line below
        // decides how narrow the chip gets.
        env->setMinimumWidth(0);
        chipBox->addWidget(env);
        // The name is served first, but the chip keeps its first characters beside it.
        line1->addFlexibleWithFloor(chipFrame, kMetrics.envChipPriority, kMetrics.envChipFloor);
        identity->addWidget(line1);

        auto *line2 = new MetaLine;
        const QFont small = gantrixFont(kUsesText);
        // The uses text keeps its full width; on a narrow row the time beside it is what gets
        // shortened.
        line2->addFixed(ToolWidgets::line(vaultUsesText(entry), small, GantrixTheme::placeholder()));
        // Created empty, because apply fills it straight after the rebuild.
        m_when = ToolWidgets::line(QString(), small, GantrixTheme::placeholder(), Qt::ElideRight);
        line2->addFlexible(m_when, kMetrics.whenPriority);
        identity->addWidget(line2);
        // From zero up to practically no limit: the identity takes what the other parts leave and
        // may shrink away entirely.
        row->addRanged(identityBox, 0, kMetrics.unbounded);

        m_chip = new HandleChip;
        // Holds the entry's name, despite what it is called. Deletion goes by name, the same key
        // that refresh uses to match rows.
        const QString handleName = entry.name;
        // The lambda keeps its own copy of the entry, since the reference passed in points into
        // the status list and may not outlive it. With the view as context the connection ends
        // when the view does.
        QObject::connect(
            m_chip, &QAbstractButton::clicked, m_view, [view = m_view, entry] { view->copyHandle(entry); });
        row->addCapped(m_chip, kMetrics.chipMinWidth, kMetrics.chipMaxWidth);

        m_delete = new QuietSecondaryButton(QString(), buttons::kQuietRowDelete);
        static_cast<QuietSecondaryButton *>(m_delete)->setSymbol(u"trash"_s);
        // The button shows a symbol and no text, so a screen reader has only this name to
        // announce.
        m_delete->setAccessibleName(u"Delete "_s + entry.name);
        m_delete->setToolTip(plainToolTip(u"Remove "_s + entry.name + u" from the keyring"_s));
        AppState *state = &m_state;
        // Captures the state and the name but not the row, so the handler touches nothing that
        // goes away with the row.
        QObject::connect(
            m_delete, &QAbstractButton::clicked, m_view, [state, handleName] { state->deleteVaultSecret(handleName); });
        row->addFixed(m_delete);
        m_row->addWidget(m_body);
        // Qt leaves a child hidden when it is created after its parent has been shown, which is
        // the case when a visible row is rebuilt.
        m_body->show();
    }

    GhostVaultView *m_view;
    AppState &m_state;
    VaultSecretEntry m_entry;
    QHBoxLayout *m_row;
    // Null means the row was never built, which makes the first apply rebuild even if the entry
    // equals a default one.
    QWidget *m_body = nullptr;
    GantrixLabel *m_when = nullptr;
    HandleChip *m_chip = nullptr;
    QAbstractButton *m_delete = nullptr;
};

} // namespace

// The order matters: buildForm creates the fields and the button that refreshSaveEnabled reads,
// and the badge, the note and the list must all exist before the first refresh.
GhostVaultView::GhostVaultView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    m_copyReset = new QTimer(this);
    m_copyReset->setSingleShot(true);
    m_copyReset->setInterval(kCopiedLookMs);
    connect(m_copyReset, &QTimer::timeout, this, &GhostVaultView::endCopiedLook);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *header = nullptr;
    QWidget *headerWidget = tabparts::cardHeader(u"Keyring Ghost Secrets"_s, &header);
    m_count = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount);
    header->addWidget(m_count);
    header->addStretch(1);
    header->addWidget(ToolWidgets::badge({u"System keyring"_s, SoftTone::info, true}));
    card->setHeader(headerWidget);

    card->contentLayout()->addWidget(buildForm());
    card->contentLayout()->addWidget(new GroupDivider(dividers::kFull));

    // The note has a box of its own so that its insets disappear along with it. refresh hides the
    // box through the note's parentWidget, so the note has to stay its direct child.
    auto *emptyBox = new QWidget;
    auto *emptyCol = new QVBoxLayout(emptyBox);
    emptyCol->setContentsMargins(kMetrics.emptyInset, kMetrics.emptyInset, kMetrics.emptyInset, kMetrics.emptyInset);
    m_empty = ToolWidgets::wrapping(kVaultEmptyNote, GantrixType::detail);
    emptyCol->addWidget(m_empty);
    card->contentLayout()->addWidget(emptyBox);
    m_list = new KeyedRowList(dividers::kCardInset);
    card->contentLayout()->addWidget(m_list);
    card->setFooter(tabparts::cardFooter(
        u"Raw secrets are piped over stdin into the system keyring and never stored in corvantix config files or exposed in process arguments."_s));
    m_card = card;
    column->addWidget(card);
    // No textChanged has fired yet, and without this call the button would keep Qt's default
    // enabled state until the first keystroke.
    refreshSaveEnabled();

    connect(&m_state, &AppState::statusChanged, this, &GhostVaultView::refresh);
    // Only the note's wording depends on this signal, so the rows are left alone.
    connect(&m_state, &AppState::statusUnavailableChanged, this, &GhostVaultView::refreshEmptyNote);
    // A status may have arrived before this view was made, and no signal would repeat it.
    refresh();
}

// Besides returning the form, this sets m_name, m_envVar, m_value and m_saveButton, which the rest
// of the class uses without a null check.
QWidget *GhostVaultView::buildForm()
{
    auto *form = new QWidget;
    auto *formCol = new QVBoxLayout(form);
    formCol->setContentsMargins(kMetrics.formInset, kMetrics.formInset, kMetrics.formInset, kMetrics.formInset);
    formCol->setSpacing(kMetrics.formSpacing);
    formCol->addWidget(ToolWidgets::wrapping(
        u"Secrets live in the system keyring. Agents receive opaque gantrix_ghost_... handles that corvantix injects only at execution and scrubs from every output."_s,
        GantrixType::detail));
    // The button keeps its ideal size and the fields give way, down to their minimums; below
    // those the button, then the Value field, move to a line of their own.
    auto *fields = new ShareRow(kFormRow);
    fields->setLineSpacing(kMetrics.fieldLineSpacing);
    // Builds one labelled column, adds it to the row and returns the line edit alone. The order of
    // the calls below is the order of the fields from left to right.
    const auto field = [&](const QString &label, const QString &placeholder, double minW, double maxW, bool secret) {
        auto *column = new QWidget;
        auto *fieldCol = new QVBoxLayout(column);
        fieldCol->setContentsMargins(0, 0, 0, 0);
        fieldCol->setSpacing(kMetrics.fieldLabelSpacing);
        fieldCol->addWidget(ToolWidgets::line(label, gantrixFont(kFieldLabelText), GantrixTheme::muted()));
        auto *frame = new InputFrame(kMetrics.fieldCornerRadius, GantrixTheme::recessedBg(), false);
        frame->setFixedHeight(kMetrics.fieldHeight);
        auto *inner = new QHBoxLayout(frame);
        inner->setContentsMargins(kMetrics.fieldInset, 0, kMetrics.fieldInset, 0);
        QLineEdit *edit = plainLineEdit(placeholder, gantrixFont(GantrixType::mono));
        if (secret) {
            // The value is masked on screen (and so in any image of it) and never kept elsewhere.
            edit->setEchoMode(QLineEdit::Password);
            // The echo mode governs what is drawn; these hints ask keyboards and input methods to
            // hide the text, not to store it and not to predict from it.
            edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        }
        inner->addWidget(edit);
        // Lets the frame colour the edit whenever it paints; otherwise the edit would keep the
        // application's palette.
        frame->setInput(edit);
        fieldCol->addWidget(frame);
        // A field gives way no further than its placeholder allows (the line edit keeps 2 px
        // each side beyond the inset), within its range.
        const double placeholderNeeds = std::ceil(QFontMetricsF(edit->font()).horizontalAdvance(placeholder))
            + 2 * kMetrics.fieldInset + 2 * kMetrics.lineEditTextMargin;
        // A placeholder 70 wide needs 70 + 10 + 8 = 88, which the Name field raises to 96; one 110
        // wide needs 128, which lies within ENV_VAR's 116 to 164. std::clamp requires minW to be
        // no larger than maxW, so any new pair has to keep that order.
        fields->addRanged(column, std::clamp(placeholderNeeds, minW, maxW), maxW);
        // The slot reads all three fields and the button, which are still null at this point.
        // Nothing in buildForm sets a text, so it cannot fire too early.
        connect(edit, &QLineEdit::textChanged, this, &GhostVaultView::refreshSaveEnabled);
        return edit;
    };
    m_name = field(u"Name"_s, u"stripe_live"_s, kMetrics.nameMinWidth, kMetrics.nameMaxWidth, false);
    m_envVar = field(u"ENV_VAR"_s, u"STRIPE_API_KEY"_s, kMetrics.envVarMinWidth, kMetrics.envVarMaxWidth, false);
    m_value = field(u"Value"_s, u"Paste secret..."_s, kMetrics.valueMinWidth, kMetrics.unbounded, true);
    // Return submits from the Value field alone; in the other two it does nothing here.
    connect(m_value, &QLineEdit::returnPressed, this, &GhostVaultView::submitVaultSecret);
    m_saveButton = new BeveledPrimaryButton(u"Save to Keyring"_s, buttons::kPrimary);
    connect(m_saveButton, &QAbstractButton::clicked, this, &GhostVaultView::submitVaultSecret);
    fields->addFixed(m_saveButton);
    formCol->addWidget(fields);
    return form;
}

// Each setText that changes a field fires textChanged, so the button's state follows without a
// further call; the last change sees all three texts.
void GhostVaultView::setFields(const QString &name, const QString &envVar, const QString &value)
{
    m_name->setText(name);
    m_envVar->setText(envVar);
    m_value->setText(value);
}

QString GhostVaultView::name() const
{
    return m_name->text();
}

QString GhostVaultView::envVar() const
{
    return m_envVar->text();
}

bool GhostVaultView::valueEmpty() const
{
    // Answers whether something is typed without handing out the value.
    return m_value->text().isEmpty();
}

QList<QWidget *> GhostVaultView::envChips() const
{
    QList<QWidget *> chips;
    // The search goes through all descendants. isVisibleTo asks whether a chip would show if the
    // list did, so the result leaves out chips in hidden rows yet still works while the window is
    // not on screen.
    for (QWidget *chip : m_list->findChildren<QWidget *>(u"vaultEnvChip"_s))
        if (chip->isVisibleTo(m_list))
            chips.append(chip);
    return chips;
}

void GhostVaultView::refreshSaveEnabled()
{
    m_saveButton->setEnabled(vaultSaveEnabled(m_name->text(), m_envVar->text(), m_value->text()));
}

void GhostVaultView::submitVaultSecret()
{
    const QString name = m_name->text().trimmed();
    const QString envVar = m_envVar->text().trimmed();
    // Asked again because Return in the Value field gets here without passing through the button's
    // enabled state. The name and the variable are tested and stored trimmed, while the value goes
    // on exactly as typed, spaces included.
    if (!vaultSaveEnabled(name, envVar, m_value->text()))
        return;
    // No row is added here; the new entry appears once a later status lists it.
    m_state.addVaultSecret(name, envVar, m_value->text());
    m_name->clear();
    m_envVar->clear();
    // Overwrite the field's buffer, then empty it: the value lives nowhere once handed over.
    m_value->setText(QString(m_value->text().size(), QChar(u' ')));
    m_value->clear();
}

void GhostVaultView::copyHandle(const VaultSecretEntry &entry)
{
    m_state.copyToClipboard(entry.handle, u"ghost handle "_s + entry.handle);
    m_copiedHandleId = entry.name;
    // Starting a running timer restarts it. If A is copied at 0 ms and B at 1000 ms, A loses its
    // mark at 1000 and B keeps its own until 2400.
    m_copyReset->start();
    refresh();
}

void GhostVaultView::hideEvent(QHideEvent *event)
{
    // Qt also sends a hide event when the window is minimised, so the look ends then too.
    endCopiedLook();
    QWidget::hideEvent(event);
}

void GhostVaultView::endCopiedLook()
{
    // Stopped first, so a pending timeout cannot follow. With no row marked, the early return
    // saves a refresh, which makes this fine to call at any time.
    m_copyReset->stop();
    if (!m_copiedHandleId)
        return;
    // Cleared before the refresh, which compares each entry's name with it.
    m_copiedHandleId.reset();
    refresh();
}

void GhostVaultView::refreshEmptyNote()
{
    m_empty->setText(tabparts::listNote(m_state, kVaultEmptyNote));
}

void GhostVaultView::refresh()
{
    refreshEmptyNote();
    // Static, so the reference below has a lasting list to bind to while there is no status.
    static const QList<VaultSecretEntry> none;
    const QList<VaultSecretEntry> &entries = m_state.status() ? m_state.status()->vaultSecrets : none;
    // The size is 64 bits wide on common platforms and the badge takes an int; the bound,
    // 1073741824, fits one.
    m_count->setCount(int(std::min<qsizetype>(entries.size(), 1 << 30)));
    m_empty->parentWidget()->setVisible(entries.isEmpty());
    m_list->setVisible(!entries.isEmpty());
    // Ids and entries share one order, so index i names the same secret in both. An empty optional
    // equals no name, so no chip looks copied then. A new row has no content until apply runs on
    // it.
    m_list->setRowsOf<VaultRow>(
        ToolWidgets::idsOf(entries, [](const VaultSecretEntry &e) { return e.name; }),
        [this] { return new VaultRow(this, m_state); },
        [&](VaultRow *row, qsizetype i) { row->apply(entries[i], m_copiedHandleId == entries[i].name); });
}

} // namespace gantrix
