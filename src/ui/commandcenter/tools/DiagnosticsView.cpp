/*
 * Builds two cards, one for the engine benchmark and one for the command line and licenses, and
 * keeps them in step with AppState. The widgets are created once in the constructor, partly
 * without text; refresh then fills, shows or hides them from the state. Buttons only ask AppState
 * to act, and the outcome comes back through its signals to refresh. The licenses sheet is the
 * exception: the view creates it on demand and tracks by itself whether it is open.
 */
#include "ui/commandcenter/tools/DiagnosticsView.h"

#include "core/commandcenter/tools/VaultSystemRules.h"
#include "core/store/AppState.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"
#include "ui/settings/LicensesSheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

constexpr struct
{
    // The two cards, as successive elements of the content pane's column.
    int cardSpacing = 12;
    // Benchmark card.
    int benchBodyInset = 14;
    int benchBodySpacing = 14;
    int benchTopSpacing = 12;
    int benchTextSpacing = 2;
    int tileRowPaddingY = 10;
    int tilePaddingX = 8;
    int tileLineSpacing = 2;
    double tileValueMinScale = 0.8;
    double tileTitleMinScale = 0.85;
    // The separator between two tiles: a hairline in a box a pixel wide.
    int separatorBoxWidth = 1;
    double separatorWidth = 0.5;
    int separatorHeight = 34;
    // Command-line card rows.
    int cliRowSpacing = 10;
    int cliTextSpacing = 2;
} kMetrics;

constexpr TextStyle kTileValueText = {14, QFont::DemiBold, -0.2, true};
constexpr RecessedBoxStyle kTileRow{.radius = 8};
constexpr TextStyle kCommandNameText = {11.5, QFont::Medium, 0, false, true};

// The hairline between two metric tiles.
class VerticalRule : public QWidget
{
public:
    VerticalRule() { setFixedSize(kMetrics.separatorBoxWidth, kMetrics.separatorHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A QRectF is needed to keep the width of 0.5, which an integer rectangle can't hold. On a
        // screen with device ratio 2 it covers exactly one physical pixel.
        p.fillRect(QRectF(0, 0, kMetrics.separatorWidth, height()), GantrixTheme::borderSubtle().resolve(this));
    }
};

} // namespace

DiagnosticsView::DiagnosticsView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *diagCol = new QVBoxLayout(this);
    diagCol->setContentsMargins(0, 0, 0, 0);
    diagCol->setSpacing(kMetrics.cardSpacing);
    // Both cards must exist before the first refresh, which uses the labels and buttons they store
    // in members.
    diagCol->addWidget(buildBenchmarkCard());
    diagCol->addWidget(buildCommandLineCard());

    connect(&m_state, &AppState::doctorReportChanged, this, &DiagnosticsView::refresh);
    connect(&m_state, &AppState::isRunningDoctorChanged, this, &DiagnosticsView::refresh);
    connect(&m_state, &AppState::cliInstalledOnPathChanged, this, &DiagnosticsView::refresh);
    connect(&m_state, &AppState::licenseTextChanged, this, &DiagnosticsView::refresh);
    refresh();
}

QWidget *DiagnosticsView::buildBenchmarkCard()
{
    auto *bench = new TrayCard(cards::kTab);
    // cardHeader hands back the header's layout through this pointer, so that a stretch and the
    // badge can be added after the title.
    QHBoxLayout *header = nullptr;
    QWidget *headerWidget = tabparts::cardHeader(u"Engine Latency & Health"_s, &header);
    header->addStretch(1);
    // Starts without text; refresh writes it and keeps the badge hidden until there is a report.
    m_benchBadge = ToolWidgets::badge({QString(), SoftTone::success, true});
    header->addWidget(m_benchBadge);
    bench->setHeader(headerWidget);
    auto *body = new QWidget;
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(
        kMetrics.benchBodyInset, kMetrics.benchBodyInset, kMetrics.benchBodyInset, kMetrics.benchBodyInset);
    bodyCol->setSpacing(kMetrics.benchBodySpacing);
    auto *top = new QHBoxLayout;
    top->setSpacing(kMetrics.benchTopSpacing);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.benchTextSpacing);
    texts->addWidget(ToolWidgets::wrapping(u"Native engine on this machine"_s, GantrixType::bodyMedium));
    texts->addWidget(ToolWidgets::wrapping(
        u"Measures built-in execution, 12x parallel burst, inotify file-watch cache, and shell spawn baseline."_s,
        GantrixType::detail));
    top->addLayout(texts, 1);
    m_benchButton = new BeveledPrimaryButton(u"Run Benchmark"_s, buttons::kPrimary);
    // The label turns to "Running..." without the button changing width.
    m_benchButton->setMinimumWidth(m_benchButton->sizeHint().width());
    // The handler doesn't touch the button. It is disabled and relabelled when AppState signals
    // that the run has begun, so a run started elsewhere has the same effect.
    connect(m_benchButton, &QAbstractButton::clicked, this, [this] { m_state.runDoctorBenchmark(); });
    top->addWidget(m_benchButton);
    bodyCol->addLayout(top);

    auto *tiles = new RecessedBox(kTileRow, GantrixTheme::borderSubtle());
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, kMetrics.tileRowPaddingY, 0, kMetrics.tileRowPaddingY);
    tileRow->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        // A rule goes before each tile but the first, so four tiles get three rules and none at
        // the outer edges.
        if (i > 0)
            tileRow->addWidget(new VerticalRule, 0, Qt::AlignVCenter);
        auto *tile = new QWidget;
        auto *tileCol = new QVBoxLayout(tile);
        tileCol->setContentsMargins(kMetrics.tilePaddingX, 0, kMetrics.tilePaddingX, 0);
        tileCol->setSpacing(kMetrics.tileLineSpacing);
        auto *value = ToolWidgets::line(QString(), gantrixFont(kTileValueText), GantrixTheme::ink(), Qt::ElideRight);
        value->setAlignment(Qt::AlignCenter);
        // Without a minimum of their own the labels can give way in a narrow pane, and the equal
        // stretch of the tiles isn't upset by one long value.
        value->setMinimumWidth(0);
        value->setMinimumScale(kMetrics.tileValueMinScale);
        auto *title
            = ToolWidgets::line(QString(), gantrixFont(GantrixType::detail), GantrixTheme::muted(), Qt::ElideRight);
        title->setAlignment(Qt::AlignCenter);
        title->setMinimumWidth(0);
        title->setMinimumScale(kMetrics.tileTitleMinScale);
        tileCol->addWidget(value);
        tileCol->addWidget(title);
        // Both lists grow together, so one index means the same tile in each; refresh relies on
        // that.
        m_tileValues.append(value);
        m_tileTitles.append(title);
        tileRow->addWidget(tile, 1);
    }
    // Kept so that refresh can hide the whole group, rules included, with one call.
    m_tiles = tiles;
    bodyCol->addWidget(tiles);
    bench->setContent(body);
    return bench;
}

QWidget *DiagnosticsView::buildCommandLineCard()
{
    auto *cli = new TrayCard(cards::kTab);
    QHBoxLayout *cliHeader = nullptr;
    QWidget *cliHeaderWidget = tabparts::cardHeader(u"Terminal Command Line"_s, &cliHeader);
    cliHeader->addStretch(1);
    cli->setHeader(cliHeaderWidget);
    // Shared by both rows. It returns the layout along with the row, so the caller can add its
    // badge or button to the right of the text, which takes the spare width.
    const auto cliRow = [&](QWidget *title, const QString &description) {
        auto *row = new TactileRow(tactilerows::kListRow, true);
        // The cast is unchecked: it holds only as long as TactileRow uses a horizontal layout.
        auto *h = static_cast<QHBoxLayout *>(row->layout());
        h->setSpacing(kMetrics.cliRowSpacing);
        auto *text = new QVBoxLayout;
        text->setSpacing(kMetrics.cliTextSpacing);
        text->addWidget(title);
        text->addWidget(ToolWidgets::wrapping(description, GantrixType::detail));
        h->addLayout(text, 1);
        return std::pair{row, h};
    };
    auto *installTitle = new QWidget;
    auto *installTitleRow = new QHBoxLayout(installTitle);
    installTitleRow->setContentsMargins(0, 0, 0, 0);
    // The title is made of three labels, because the command name has a text style of its own. The
    // gaps come from the blanks within the strings, so the layout must add none.
    installTitleRow->setSpacing(0);
    installTitleRow->addWidget(new GantrixLabel(u"Install "_s, GantrixType::bodyMedium));
    installTitleRow->addWidget(ToolWidgets::line(u"gantrix"_s, gantrixFont(kCommandNameText), GantrixTheme::ink()));
    installTitleRow->addWidget(new GantrixLabel(u" CLI"_s, GantrixType::bodyMedium));
    installTitleRow->addStretch(1);
    auto [installRow, installLayout]
        = cliRow(installTitle, u"Links ~/.local/bin/gantrix to the bundled native binary."_s);
    m_installed = ToolWidgets::badge({u"Installed"_s, SoftTone::success, true});
    installLayout->addWidget(m_installed);
    auto *install = new QuietSecondaryButton(u"Install CLI"_s, buttons::kQuiet);
    connect(install, &QAbstractButton::clicked, this, [this] { m_state.installCliSymlink(); });
    // The button stays beside the badge after installation; refresh switches only the badge.
    installLayout->addWidget(install);
    cli->contentLayout()->addWidget(installRow);
    cli->contentLayout()->addWidget(new GroupDivider(dividers::kCardInset));
    auto [noticesRow, noticesLayout]
        = cliRow(ToolWidgets::wrapping(u"Third-Party Open-Source Notices"_s, GantrixType::bodyMedium),
            u"Includes MIT and permissive open-source notices for bundled components."_s);
    auto *view = new QuietSecondaryButton(u"View Licenses"_s, buttons::kQuiet);
    // Goes through the setter so that the flag and the sheet change together.
    connect(view, &QAbstractButton::clicked, this, [this] { setShowLicenses(true); });
    noticesLayout->addWidget(view);
    cli->contentLayout()->addWidget(noticesRow);
    return cli;
}

void DiagnosticsView::refresh()
{
    const auto &report = m_state.doctorReport();
    // Without a report the badge and tiles are hidden and their texts left as they are, since
    // nobody sees them.
    m_benchBadge->setVisible(report.has_value());
    m_tiles->setVisible(report.has_value());
    if (report) {
        m_benchBadge->setText(benchCompletedText(*report));
        const QList<BenchTile> tiles = gantrix::benchTiles(*report);
        // Bounded by both lists, so the report may yield another number of tiles than the card
        // has: of five the last would be dropped, and with three the fourth label pair would keep
        // its former text.
        for (qsizetype i = 0; i < tiles.size() && i < m_tileValues.size(); ++i) {
            m_tileValues[i]->setText(tiles[i].value);
            // The colour is set in both cases; otherwise a tile highlighted by one run would stay
            // green-toned labels' ink after a later run without a highlight.
            m_tileValues[i]->setColor(tiles[i].highlight ? toneColors(SoftTone::success).ink : GantrixTheme::ink());
            m_tileTitles[i]->setText(tiles[i].title);
        }
    }
    // Disabled during a run, so this button can't start a second one on top of it.
    m_benchButton->setEnabled(!m_state.isRunningDoctor());
    ToolWidgets::setPrimaryText(m_benchButton, m_state.isRunningDoctor() ? u"Running..."_s : u"Run Benchmark"_s);
    m_installed->setVisible(m_state.cliInstalledOnPath());
}

void DiagnosticsView::setShowLicenses(bool on)
{
    m_showLicenses = on;
    if (!on) {
        // There is no sheet to hide if the licenses were never opened.
        if (m_licenses)
            m_licenses->hide();
        return;
    }
    // Created on the first request and kept for later ones. As a child of this view it is
    // destroyed along with it.
    if (!m_licenses) {
        // The same notices sheet the Settings tab opens.
        m_licenses = new LicensesSheet(m_state, this);
        // The user can close the sheet without passing through this setter, so the flag is lowered
        // here as well. Connecting once, at creation, avoids piling up handlers with each opening.
        connect(m_licenses, &QDialog::finished, this, [this] { m_showLicenses = false; });
    }
    // open returns at once and does not wait for the dialog to close, which is why the end is
    // learned from the finished signal.
    m_licenses->open();
}

} // namespace gantrix
