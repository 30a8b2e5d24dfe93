/*
 * Shows the store's licence text in a fixed-size, window-modal dialog with a Done button. The
 * constructor builds the layout, subscribes to licenseTextChanged and then calls sync() once, so
 * text that is already loaded appears at once and later text replaces the placeholder. sync() sets
 * the colours and the text together.
 */
#include "ui/settings/LicensesSheet.h"

#include "core/store/AppState.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/ThemedScrollBar.h"
#include "ui/foundation/TrayCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace gantrix {

namespace {

// One unnamed constant holds the sizes. With 16 of padding on each side, the 640 by 480 sheet
// leaves 608 by 448 for the header, the gap and the notices.
constexpr struct
{
    int sheetWidth = 640;
    int sheetHeight = 480;
    int sheetPadding = 16;
    int sectionSpacing = 14; // between the header and the notices
    double textMargin = 12; // around the notices inside their card
} kMetrics;

} // namespace

LicensesSheet::LicensesSheet(AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_text(new QPlainTextEdit)
{
    setWindowTitle(QStringLiteral("Third-Party Open-Source Notices"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kMetrics.sheetWidth, kMetrics.sheetHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        kMetrics.sheetPadding, kMetrics.sheetPadding, kMetrics.sheetPadding, kMetrics.sheetPadding);
    column->setSpacing(kMetrics.sectionSpacing);

    auto *header = new QHBoxLayout;
    header->addWidget(new GantrixLabel(QStringLiteral("Third-Party Open-Source Notices"), GantrixType::panelTitle));
    header->addStretch(1);
    auto *done = new BeveledPrimaryButton(QStringLiteral("Done"), buttons::kPrimary);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);

    auto *card = new TrayCard(cards::kTab);
    m_text->setReadOnly(true);
    ThemedScrollBar::install(m_text);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(gantrixFont(GantrixType::monoSmall));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->document()->setDocumentMargin(kMetrics.textMargin);
    // A scroll area draws its contents on a separate viewport widget, so automatic filling has to
    // be turned off on both.
    m_text->setAutoFillBackground(false);
    m_text->viewport()->setAutoFillBackground(false);
    card->setContent(m_text);
    column->addWidget(card, 1);

    connect(&m_state, &AppState::licenseTextChanged, this, &LicensesSheet::sync);
    sync();
}

// Returns whatever the editor holds, which is the "Loading..." placeholder while the store's text
// is empty.
QString LicensesSheet::shownText() const
{
    return m_text->toPlainText();
}

void LicensesSheet::sync()
{
    QPalette p = m_text->palette();
    p.setColor(QPalette::Text, GantrixTheme::muted().resolve(this));
    p.setColor(QPalette::Base, GantrixTheme::recessedBg().resolve(this));
    m_text->setPalette(p);
    m_text->setPlainText(m_state.licenseText().isEmpty() ? QStringLiteral("Loading...") : m_state.licenseText());
}

// Fills the whole dialog on each paint, whatever part was asked for; child widgets are drawn on
// top afterwards.
void LicensesSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), GantrixTheme::windowBg().resolve(this));
}

} // namespace gantrix
