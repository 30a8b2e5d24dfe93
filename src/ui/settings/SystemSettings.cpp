/*
 * Builds the cards for the command-line tool, the local paths and the app's notices and reset, and
 * fills them from the store in sync(). Each path row is known by an id, under which pathRow()
 * files its label and copy widgets for sync() and setCopied() to find. A click on Copy puts the
 * full path on the clipboard and marks that row until a single-shot timer clears the mark. Hiding
 * the section stops that timer.
 */
#include "ui/settings/SystemSettings.h"

#include "core/store/AppState.h"
#include "core/engine/EngineBridge.h"
#include "core/platform/Paths.h"
#include "ui/settings/LicensesSheet.h"
#include "ui/settings/SettingsForms.h"
#include "ui/settings/SettingsOptions.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace gantrix {

namespace {

// These ids are the keys of the row maps and select the path in pathFor(). A new row needs its own
// id and a branch there, or it would show the engine binary's path.
const QString kData = QStringLiteral("data");
const QString kSocket = QStringLiteral("socket");
const QString kBinary = QStringLiteral("binary");

constexpr struct
{
    int pathRowIconGap = 10;
    int pathTextSpacing = 2; // between the title and the path
    int copyLabelSpacing = 4;
} kMetrics;

constexpr SymbolStyle kCopySymbol{.pointSize = 10.5};

QuietSecondaryButton *rowButton(const QString &text)
{
    auto *b = new QuietSecondaryButton(text, buttons::kQuietTall);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

} // namespace

SystemSettings::SystemSettings(AppState &state, QWidget *parent)
    : SettingsSectionView(state, parent)
    , m_copyReset(new QTimer(this))
{
    m_copyReset->setSingleShot(true);
    m_copyReset->setInterval(1400);
    // A null key equals none of the row ids, so every row goes back to "Copy".
    connect(m_copyReset, &QTimer::timeout, this, [this] { setCopied(QString()); });

    auto *cli = new SettingsCard(QStringLiteral("Command-Line Tool"));
    m_installed = new SoftBadge(QStringLiteral("Installed"), SoftTone::success, badges::kSmallDot);
    m_install = quietActionButton(QStringLiteral("Install CLI"), [this] { m_state.installCliSymlink(); });
    cli->addRow(new SettingsRow(QStringLiteral("terminal"), QStringLiteral("Install gantrix CLI"),
                    QStringLiteral("Links ~/.local/bin/gantrix to the bundled engine binary."),
                    controlGroup({m_installed, m_install})),
        false);
    addCard(cli);

    auto *paths = new SettingsCard(QStringLiteral("Local Storage & Runtime Paths"));
    m_reveal = rowButton(QStringLiteral("Reveal"));
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { m_state.openDataDirectoryInFinder(); });
    // The false leaves out the divider above the first row; the rows after it use the default and
    // get one.
    paths->addRow(pathRow(kData, QStringLiteral("folder"), QStringLiteral("Policy & Audit Ledger"), m_reveal), false);
    paths->addRow(pathRow(kSocket, QStringLiteral("bolt.horizontal"), QStringLiteral("Approval Socket"), nullptr));
    paths->addRow(pathRow(kBinary, QStringLiteral("cpu"), QStringLiteral("Engine Binary"), nullptr));
    addCard(paths);

    m_about = new SettingsCard(QStringLiteral("About & Preferences"));
    m_licenses = quietActionButton(QStringLiteral("View Licenses"), [this] { showLicenses(); });
    m_about->addRow(new SettingsRow(QStringLiteral("doc.plaintext"), QStringLiteral("Third-Party Open-Source Notices"),
                        QStringLiteral("View MIT and permissive licenses for bundled components."), m_licenses),
        false);
    // The trailing true selects the destructive button style; it adds no confirmation here, and a
    // click calls the store directly.
    m_reset = quietActionButton(
        QStringLiteral("Reset Defaults"), [this] { m_state.resetPreferences(); }, true);
    m_about->addRow(new SettingsRow(QStringLiteral("arrow.counterclockwise"), QStringLiteral("Reset App Preferences"),
        QStringLiteral("Restore theme, HUD position, sound, and polling defaults without changing policy.json."),
        m_reset));
    addCard(m_about);
    // Must stay last: it reads m_installed, m_about and the row maps filled above. Within a
    // constructor the call resolves to this class's own sync().
    sync();
}

SystemSettings::~SystemSettings() = default;

void SystemSettings::setCopiedMarkDuration(std::chrono::milliseconds duration)
{
    // QTimer applies a new interval to a running countdown as well, by starting it over.
    m_copyReset->setInterval(duration);
}

// Builds one row and registers its widgets under the id. The path label starts empty and gets its
// text from the next sync(), so a row added after the constructor's sync() would stay blank until
// the store changes or the section is shown again.
QWidget *SystemSettings::pathRow(
    const QString &id, const QString &icon, const QString &title, QuietSecondaryButton *extra)
{
    auto *row = new TactileRow(tactilerows::kListRow, true);
    // The cast relies on the row's layout being a box layout, which is needed for the stretch and
    // alignment arguments below.
    auto *line = static_cast<QBoxLayout *>(row->layout());
    line->setSpacing(kMetrics.pathRowIconGap);
    line->addWidget(new SymbolLabel(icon, symbols::kFormRowIcon, GantrixTheme::muted()), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.pathTextSpacing);
    texts->addWidget(new GantrixLabel(title, GantrixType::bodyMedium));
    auto *path = new GantrixLabel(QString(), GantrixType::monoSmall, GantrixTheme::muted());
    path->setFont(gantrixFont(GantrixType::mono));
    path->setElideMode(Qt::ElideMiddle);
    // Ignored drops the text's width from the layout's demands. A long path is then shortened in
    // the middle, keeping its start and end readable, instead of widening the row.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(path);
    m_pathLabels.insert(id, path);
    line->addLayout(texts, 1);
    if (extra)
        line->addWidget(extra, 0, Qt::AlignVCenter);

    auto *copy = rowButton(QString());
    auto *label = new QWidget;
    auto *labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(kMetrics.copyLabelSpacing);
    auto *glyph = new SymbolLabel(QStringLiteral("doc.on.doc"), kCopySymbol, GantrixTheme::ink());
    auto *text = new GantrixLabel(QStringLiteral("Copy"), GantrixType::bodyMedium, GantrixTheme::ink());
    labelRow->addWidget(glyph, 0, Qt::AlignVCenter);
    labelRow->addWidget(text, 0, Qt::AlignVCenter);
    copy->setContentWidget(label);
    // The id and title are captured by value, because the parameters are references that may be
    // gone by the time of a click. The path itself is not captured but looked up on each click.
    connect(copy, &QAbstractButton::clicked, this, [this, id, title] { copyPath(id, title); });
    line->addWidget(copy, 0, Qt::AlignVCenter);
    m_copyButtons.insert(id, copy);
    m_copyTexts.insert(id, text);
    m_copyIcons.insert(id, glyph);
    return row;
}

// Asks for the current value on each call and caches nothing, so display, tooltip and clipboard
// share one source. Any id other than the first two falls through to the engine binary.
QString SystemSettings::pathFor(const QString &id) const
{
    if (id == kData)
        return m_state.dataDirectory();
    if (id == kSocket)
        return settings::socketPathShown(m_state.status(), m_state.dataDirectory());
    return EngineBridge::shared().binaryPath();
}

void SystemSettings::copyPath(const QString &id, const QString &title)
{
    m_state.copyToClipboard(pathFor(id), title);
    setCopied(id);
    // A later copy restarts the mark's time; stop() plus start() is the cancel-and-replace.
    m_copyReset->start();
}

// Goes through all rows, not just the one copied, so at most one carries the mark. Copying "data"
// and then "socket" within the interval turns the first back to "Copy" as the second becomes
// "Copied".
void SystemSettings::setCopied(const QString &id)
{
    m_copiedKey = id;
    for (auto it = m_copyTexts.cbegin(); it != m_copyTexts.cend(); ++it) {
        const bool copied = it.key() == id;
        it.value()->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
        // The cast holds because pathRow() puts a SymbolLabel into this map under the same key as
        // the text.
        static_cast<SymbolLabel *>(m_copyIcons.value(it.key()))
            ->setName(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    }
}

// Leaves the copy marks alone, so a store change during the interval does not cut a "Copied"
// short.
void SystemSettings::sync()
{
    m_installed->setVisible(m_state.cliInstalledOnPath());
    for (auto it = m_pathLabels.cbegin(); it != m_pathLabels.cend(); ++it) {
        const QString full = pathFor(it.key());
        // "~" only for the home directory itself or below it; copy and tooltip keep the full path.
        const QString shown = paths::abbreviateHome(full, m_state.homeDirectory());
        // Skips the label when the text is unchanged, as this runs on each store change while the
        // section is visible.
        if (it.value()->text() != shown)
            it.value()->setText(shown);
        it.value()->setToolTip(plainToolTip(full));
        m_copyButtons.value(it.key())->setToolTip(plainToolTip(QStringLiteral("Copy ") + full));
    }
    // The false asks for a badge without the leading dot.
    m_about->setBadge(settings::BadgeLook{settings::versionBadgeText(m_state.status()), SoftTone::neutral}, false);
}

void SystemSettings::hideEvent(QHideEvent *event)
{
    // Leaving the cards drops the pending reset; the mark itself stays as it was.
    m_copyReset->stop();
    SettingsSectionView::hideEvent(event);
}

void SystemSettings::showLicenses()
{
    // The sheet is created on the first request and reused while m_sheet is set, with the window
    // of that moment passed to it.
    if (!m_sheet)
        m_sheet = new LicensesSheet(m_state, window());
    m_sheet->show();
    // Brings a sheet that is already open to the front, which show() alone would not do.
    m_sheet->raise();
}

} // namespace gantrix
