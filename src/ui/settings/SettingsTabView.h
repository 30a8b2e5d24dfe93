#pragma once

#include "ui/commandcenter/CommandTabView.h"
#include "core/store/AppPreferences.h"

#include <QList>

class QBoxLayout;
class QVBoxLayout;

namespace gantrix {

class AppState;
class GantrixLabel;
class GeneralSettings;
class HudSettings;
class ProtectionSettings;
class QuietSecondaryButton;
class SettingsSectionView;
class SystemSettings;
class TraySegmentedControl;

// The Settings tab: a header with the data folder button, the section picker, and the cards
// of one of four sections. Every control acts through the store and shows the store's value.
class SettingsTabView : public CommandTabView
{
    Q_OBJECT
public:
    SettingsTabView(AppState &state, SettingsSection initialSection, QWidget *parent = nullptr);

    SettingsSection section() const { return m_section; }
    void setSection(SettingsSection section);
    // The gap between the header, the picker and the cards (12 in the shell).
    void setChildSpacing(int spacing);

    bool headerIsNarrow() const { return m_headerNarrow; }
    TraySegmentedControl *sectionPicker() const { return m_picker; }
    QuietSecondaryButton *openDataFolderButton() const { return m_openData; }
    GeneralSettings *general() const { return m_general; }
    HudSettings *hud() const { return m_hud; }
    ProtectionSettings *protection() const { return m_protection; }
    SystemSettings *system() const { return m_system; }

protected:
    void contentWidthDidChange(qreal width) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void chooseHeaderLayout();
    SettingsSectionView *sectionView(SettingsSection section) const;

    AppState &m_state;
    SettingsSection m_section;
    QVBoxLayout *m_column;
    QWidget *m_header;
    QBoxLayout *m_headerLayout;
    QWidget *m_titleBlock;
    GantrixLabel *m_subtitle;
    QWidget *m_headerGap;
    bool m_headerNarrow = false;
    QuietSecondaryButton *m_openData;
    TraySegmentedControl *m_picker;
    GeneralSettings *m_general;
    HudSettings *m_hud;
    ProtectionSettings *m_protection;
    SystemSettings *m_system;
};

} // namespace gantrix
