/*
 * Builds the Settings tab and keeps four section views alive at once, of which setSection() shows
 * one. A store change reaches just the visible section, and a hidden one catches up when
 * setSection() syncs it. Width and spacing changes go to all four straight away, so a section
 * already has the right layout when it appears. The header has its own wide and narrow form,
 * chosen from the measured room.
 */
#include "ui/settings/SettingsTabView.h"

#include "ui/commandcenter/TabParts.h"
#include "core/store/AppState.h"
#include "ui/settings/GeneralSettings.h"
#include "ui/settings/HudSettings.h"
#include "ui/settings/ProtectionSettings.h"
#include "ui/settings/SettingsOptions.h"
#include "core/settings/SettingsRules.h"
#include "ui/settings/SystemSettings.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SymbolLabel.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int columnSpacing = 12;
    int titleSpacing = 3; // between the title and the subtitle
    int headerGap = 8; // the least room between the title block and the button
    int wideHeaderSpacing = 12; // on either side of the gap
    int narrowHeaderSpacing = 10; // the button under the title block
} kMetrics;

// "Open Data Folder" beside the page title: as tall as the title's line.
constexpr QuietSecondaryButtonStyle kHeaderButton{.controlHeight = 29};

} // namespace

SettingsTabView::SettingsTabView(AppState &state, SettingsSection initialSection, QWidget *parent)
    : CommandTabView(parent)
    , m_state(state)
    , m_section(initialSection)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kMetrics.columnSpacing);

    // Header: the title block and the data folder button, side by side while they fit.
    m_header = new QWidget;
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_titleBlock = new QWidget;
    auto *titles = new QVBoxLayout(m_titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(kMetrics.titleSpacing);
    titles->addWidget(new GantrixLabel(QStringLiteral("Settings"), GantrixType::pageTitle));
    m_subtitle
        = new GantrixLabel(QStringLiteral("Configure appearance, startup, approval HUD, tool pricing, and local data."),
            GantrixType::detail);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_subtitle);
    // The stretch factor of 1 gives the title block the spare width, which pushes the button to
    // the trailing edge.
    m_headerLayout->addWidget(m_titleBlock, 1, Qt::AlignBottom);
    m_headerGap = new QWidget;
    m_headerGap->setFixedWidth(kMetrics.headerGap);
    m_headerLayout->addWidget(m_headerGap);
    m_openData = new QuietSecondaryButton(QStringLiteral("Open Data Folder"), kHeaderButton);
    m_openData->setSymbol(QStringLiteral("folder"));
    m_openData->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_openData->setToolTip(QStringLiteral("Reveal ~/Library/Application Support/Gantrix in the file manager"));
    connect(m_openData, &QAbstractButton::clicked, this, [this] { m_state.openDataDirectoryInFinder(); });
    m_headerLayout->addWidget(m_openData, 0, Qt::AlignBottom);
    m_column->addWidget(m_header);
    m_column->addWidget(new tabparts::EngineNotice(
        m_state, QStringLiteral("Until the engine answers, the settings it holds show their defaults.")));

    SegmentedStyle pickerStyle = segmented::kTray;
    pickerStyle.horizontalPadding = settings::sectionPickerPadding(contentWidth());
    // The picker reports a raw string, which is mapped back by comparing it with the raw value of
    // each section. A string that matches none leaves the current section in place.
    m_picker = segmentedControl(settings::sectionOptions(), pickerStyle, [this](const QString &raw) {
        for (SettingsSection s : allSettingsSections())
            if (rawValue(s) == raw)
                setSection(s);
    });
    m_column->addWidget(m_picker, 0, Qt::AlignLeft);

    m_general = new GeneralSettings(m_state);
    m_hud = new HudSettings(m_state);
    m_protection = new ProtectionSettings(m_state);
    m_system = new SystemSettings(m_state);
    // The casts give the list one element type, which the braces could not deduce from four
    // different classes.
    for (SettingsSectionView *view :
        {static_cast<SettingsSectionView *>(m_general), static_cast<SettingsSectionView *>(m_hud),
            static_cast<SettingsSectionView *>(m_protection), static_cast<SettingsSectionView *>(m_system)}) {
        view->setContentWidth(contentWidth());
        m_column->addWidget(view);
    }
    // Takes the leftover height, so that a short section stays at the top instead of being spread
    // over the tab.
    m_column->addStretch(1);

    connect(&m_state, &AppState::changed, this, &SettingsTabView::sync);
    // Has to come after the picker and all four views exist, because it sets the picker's
    // selection and goes through every view. It also does the first sync of the section on show.
    setSection(initialSection);
}

// System leaves the switch and shares the final return, so the function returns a view on every
// path.
SettingsSectionView *SettingsTabView::sectionView(SettingsSection section) const
{
    switch (section) {
    case SettingsSection::General:
        return m_general;
    case SettingsSection::Hud:
        return m_hud;
    case SettingsSection::Protection:
        return m_protection;
    case SettingsSection::System:
        break;
    }
    return m_system;
}

// Used both for picker clicks and for calls from code, which is why it also sets the picker's
// selection. m_section is stored first, so a store change from here on syncs the new section.
void SettingsTabView::setSection(SettingsSection section)
{
    m_section = section;
    m_picker->setSelection(rawValue(section));
    for (SettingsSection s : allSettingsSections())
        sectionView(s)->setVisible(s == section);
    // The section may have missed store changes while it was hidden, so it is read again on every
    // switch, even when it was already the current one.
    sectionView(section)->sync();
}

// The same gap goes to the column and into each section, so the distance between two cards matches
// the one between the picker and the first card.
void SettingsTabView::setChildSpacing(int spacing)
{
    m_column->setSpacing(spacing);
    for (SettingsSection s : allSettingsSections())
        sectionView(s)->setCardSpacing(spacing);
}

void SettingsTabView::sync()
{
    // Only the cards on screen follow the store; a section re-reads it when it is shown.
    sectionView(m_section)->sync();
}

// Hidden sections get the width too; otherwise a row could appear in the wrong form after a
// switch, since setSection() does not pass the width on.
void SettingsTabView::contentWidthDidChange(qreal width)
{
    m_picker->setHorizontalPadding(settings::sectionPickerPadding(width));
    for (SettingsSection s : allSettingsSections())
        sectionView(s)->setContentWidth(width);
    chooseHeaderLayout();
}

void SettingsTabView::resizeEvent(QResizeEvent *event)
{
    CommandTabView::resizeEvent(event);
    chooseHeaderLayout();
}

// Runs on every resize and content width change, and touches the layout only when the form flips.
void SettingsTabView::chooseHeaderLayout()
{
    // The wide header fits when the title block at its one-line width, the least gap (between
    // two spacings) and the button fit side by side.
    const int titleWidth = m_subtitle->fontMetrics().horizontalAdvance(m_subtitle->text());
    // The subtitle wraps, so its size hint need not be its one-line width; the font metrics give
    // that. With a text of 430 and a button of 130 the sum is 430 + 12 + 8 + 12 + 130 = 592: a
    // width of 592 is still wide, 591 is narrow.
    const int needed = titleWidth + kMetrics.wideHeaderSpacing + kMetrics.headerGap + kMetrics.wideHeaderSpacing
        + m_openData->sizeHint().width();
    // A width of zero says nothing about the room there will be, so it counts as wide.
    const bool narrow = needed > width() && width() > 0;
    if (narrow == m_headerNarrow)
        return;
    m_headerNarrow = narrow;
    m_headerLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_headerLayout->setSpacing(narrow ? kMetrics.narrowHeaderSpacing : kMetrics.wideHeaderSpacing);
    // Stacked, the gap widget would be an extra item between title and button and add a second
    // spacing; hidden, the layout skips it.
    m_headerGap->setVisible(!narrow);
    m_headerLayout->setAlignment(m_openData, narrow ? Qt::AlignLeft : Qt::AlignBottom);
}

} // namespace gantrix
