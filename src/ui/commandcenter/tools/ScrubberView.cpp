/*
 * Builds the scrubber card and keeps its panes, result badge and category row in step with the
 * redaction state held in AppState. Typed text stays in the editor until sendInput() hands it
 * over, on a press of the scrub button or when the view is destroyed. Changes come back through
 * the store's two signals to refreshInput() and refreshReport(). One flag marks text that is not
 * handed over yet, the other keeps the store's answer to a hand-over from rewriting the editor.
 */
#include "ui/commandcenter/tools/ScrubberView.h"

#include "core/commandcenter/tools/VaultSystemRules.h"
#include "core/store/AppState.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/InputFrame.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/TrayCard.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

constexpr struct
{
    int bodyInset = 14;
    int bodySpacing = 14;
    int buttonSpacing = 8;
    // The input and output panes, side by side.
    int paneSpacing = 12;
    int paneLabelSpacing = 5;
    double paneCornerRadius = 8;
    // Fixed for both panes, so the length of a text does not change the height of the card.
    int paneHeight = 170;
    int paneInset = 8;
    // The category badges' row.
    int categorySpacing = 6;
    int categoryRowHeight = 22;
} kMetrics;

constexpr TextStyle kPaneLabelText = {11.5, QFont::Medium};

} // namespace

ScrubberView::ScrubberView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *card = new TrayCard(cards::kTab);
    // cardHeader() hands back the header's row through this pointer, so the badge can be added
    // after the title.
    QHBoxLayout *header = nullptr;
    QWidget *headerWidget = tabparts::cardHeader(u"Interactive Secret Scrubber"_s, &header);
    header->addStretch(1);
    m_badge = ToolWidgets::badge(scrubberResultBadge(0));
    header->addWidget(m_badge);
    card->setHeader(headerWidget);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(kMetrics.bodyInset, kMetrics.bodyInset, kMetrics.bodyInset, kMetrics.bodyInset);
    col->setSpacing(kMetrics.bodySpacing);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(kMetrics.buttonSpacing);
    auto *sample = new QuietSecondaryButton(u"Load Sample .env Leak"_s, buttons::kQuiet);
    // The typed text is not sent first, because the sample replaces it through refreshInput().
    connect(sample, &QAbstractButton::clicked, this, [this] { m_state.loadSampleSecretLeak(); });
    buttons->addWidget(sample);
    auto *scrub = new BeveledPrimaryButton(u"Scrub Input"_s, buttons::kPrimary);
    m_scrubButton = scrub;
    connect(scrub, &QAbstractButton::clicked, this, [this] {
        // The text has to reach the store before the run, which takes no argument and works on
        // what the store holds.
        sendInput();
        m_state.runRedactPlayground();
    });
    buttons->addWidget(scrub);
    buttons->addStretch(1);
    col->addLayout(buttons);

    auto *panes = new QHBoxLayout;
    panes->setSpacing(kMetrics.paneSpacing);
    // Adds one labelled pane with stretch 1, so both panes get the same share of the width. The
    // inner layout makes the frame the parent of the editor, and refreshReport() relies on that
    // when it casts the parent of m_output to InputFrame.
    const auto pane = [&](const QString &label, const DynamicColor &labelColor, QPlainTextEdit *edit) {
        auto *paneCol = new QVBoxLayout;
        paneCol->setSpacing(kMetrics.paneLabelSpacing);
        paneCol->addWidget(ToolWidgets::line(label, gantrixFont(kPaneLabelText), labelColor));
        auto *frame = new InputFrame(kMetrics.paneCornerRadius, GantrixTheme::recessedBg(), false);
        frame->setFixedHeight(kMetrics.paneHeight);
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(kMetrics.paneInset, kMetrics.paneInset, kMetrics.paneInset, kMetrics.paneInset);
        inner->addWidget(edit);
        frame->setInput(edit);
        paneCol->addWidget(frame);
        panes->addLayout(paneCol, 1);
    };
    m_input = plainTextPane(gantrixFont(GantrixType::mono), false);
    pane(u"Input"_s, GantrixTheme::muted(), m_input);
    m_output = plainTextPane(gantrixFont(GantrixType::mono), true);
    pane(u"Redacted Output"_s, toneColors(SoftTone::success).ink, m_output);
    col->addLayout(panes);
    // A keystroke only marks the text as changed: copying out a long text on every key would
    // cost more than the key itself. The store gets it when it is sent and when the tab goes.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] { m_inputEdited = true; });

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
    catRow->setSpacing(kMetrics.categorySpacing);
    scroll->setWidget(m_categoriesRow);
    // A scroll area paints its widget's background; the badges sit on the card.
    m_categoriesRow->setAutoFillBackground(false);
    scroll->setFixedHeight(kMetrics.categoryRowHeight);
    col->addWidget(m_categories);
    card->setContent(body);
    card->setFooter(tabparts::cardFooter(
        u"Scrubbing runs directly through the engine's own compiled redaction code. Raw secrets are never stored."_s));
    m_card = card;
    column->addWidget(card);

    connect(&m_state, &AppState::redactInputChanged, this, &ScrubberView::refreshInput);
    connect(&m_state, &AppState::redactReportChanged, this, &ScrubberView::refreshReport);
    // The signals only announce later changes, so a new view fills itself from the stored text and
    // result here. Both calls need the widgets built above.
    refreshInput();
    refreshReport();
}

ScrubberView::~ScrubberView()
{
    // The typed text outlives the tab: the store keeps it for the next one.
    disconnect(&m_state, nullptr, this, nullptr);
    // The child widgets are deleted in the base class destructor, after this body, so m_input can
    // still be read. Disconnecting first keeps a change signal raised by this call from reaching a
    // view that is being destroyed.
    sendInput();
}

// Does nothing unless the text changed since the last exchange with the store. While the store
// takes the text, m_sendingInput makes refreshInput() return early; setPlainText() there would
// reset the cursor and the undo history.
void ScrubberView::sendInput()
{
    if (!m_inputEdited)
        return;
    m_inputEdited = false;
    m_sendingInput = true;
    m_state.editRedactInput(m_input->toPlainText());
    m_sendingInput = false;
}

void ScrubberView::refreshInput()
{
    // The store's text replaces what is typed (the sample does so without asking); the text
    // the editor itself just sent is already there.
    if (m_sendingInput)
        return;
    m_input->setPlainText(m_state.redactInput());
    // setPlainText() emits textChanged, which sets m_inputEdited, so the flag is cleared after it.
    // In the other order the store's own text would count as typed and be sent back.
    m_inputEdited = false;
}

void ScrubberView::refreshReport()
{
    const auto &report = m_state.redactReport();
    m_badge->setVisible(report.has_value());
    if (report) {
        ToolWidgets::applyBadge(m_badge, scrubberResultBadge(report->count));
        m_output->setPlainText(report->text);
    } else {
        // The placeholder is put in as ordinary text, so only the colour set below tells it from a
        // result.
        m_output->setPlainText(scrubberPlaceholder());
    }
    // The frame re-themes its input at every paint, so the colour is set on the frame.
    static_cast<InputFrame *>(m_output->parentWidget())
        ->setTextColor(report ? GantrixTheme::ink() : GantrixTheme::placeholder());

    auto *row = static_cast<QHBoxLayout *>(m_categoriesRow->layout());
    while (row->count() > 0) {
        // takeAt() leaves the item to the caller to delete. The widget behind it is a separate
        // object, and the stretch at the end of the row has none.
        QLayoutItem *item = row->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // A report without categories hides the row just as a missing report does.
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

} // namespace gantrix
