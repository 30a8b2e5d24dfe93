#pragma once

#include "core/store/CommandHistory.h"

#include <QWidget>

namespace gantrix {

class AppState;
class ApertureEmblem;
class GroupDivider;
class ModeSegmentedControl;
class PopoverAgentsRow;
class PopoverAttentionRow;
class PopoverFigureCell;
class GantrixLabel;
class PopoverRewindRow;
class PopoverSwitchRow;
class PopoverToast;
class SoftBadge;
class TrayActivity;
class TrayCard;

// The tray item's window content: protection state, the mode switch, key figures with the
// activity strip, the two guard switches, shortcuts into the Command Center, the latest event that
// needs attention and the footer, with the store's toast over its bottom.
//
// It holds no state of its own: every text, colour and switch position comes from the store each
// time it publishes, and the children are updated in place (never rebuilt), so hover and focus
// survive the polls. Every change goes through a store action.
class MenuBarPopoverView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 352;

    explicit MenuBarPopoverView(AppState *state, QWidget *parent = nullptr);

    AppState *appState() const { return m_state; }

    // Redraws from the store; called on every publish.
    void sync();

    // In a translucent window the column draws a rounded, slightly see-through background;
    // otherwise an opaque one that fills its square frame.
    static constexpr double roundedCornerRadius = 12;
    void setRoundedBackground(bool rounded);
    bool hasRoundedBackground() const { return m_roundedBackground; }

signals:
    // A control sent the user to the Command Center (or quit); the window holding the popover closes.
    void dismissRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildFiguresCard();
    QWidget *buildQuickActionsCard();
    QWidget *buildAttentionCard();
    QWidget *buildFooter();
    void openOn(CommandTab tab);
    void syncHeader();
    void syncStatus();
    void syncToast();
    void placeToast();

    AppState *m_state;

    ApertureEmblem *m_emblem = nullptr;
    GantrixLabel *m_subtitle = nullptr;
    SoftBadge *m_modeBadge = nullptr;
    ModeSegmentedControl *m_modeSwitch = nullptr;
    PopoverFigureCell *m_cells[3] = {};
    QWidget *m_activityDivider = nullptr;
    TrayActivity *m_activity = nullptr;
    PopoverSwitchRow *m_scrubberRow = nullptr;
    PopoverSwitchRow *m_destructiveRow = nullptr;
    PopoverAgentsRow *m_agentsRow = nullptr;
    GroupDivider *m_rewindDivider = nullptr;
    PopoverRewindRow *m_rewindRow = nullptr;
    TrayCard *m_attentionCard = nullptr;
    PopoverAttentionRow *m_attentionRow = nullptr;
    PopoverToast *m_toast = nullptr;
    bool m_roundedBackground = false;
};

} // namespace gantrix
