#pragma once

#include "core/settings/SettingsRules.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/TactileRow.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace gantrix {

class GantrixLabel;
class SoftBadge;
class TrayCard;

// A settings card: a tray card with a title, an optional trailing badge and its rows, a row
// divider between each two. Rows shown only under a condition bring their divider with them.
class SettingsCard : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsCard(const QString &title, QWidget *parent = nullptr);

    // Adds a row; with `dividerBefore` a row divider in `dividerStyle` goes above it (omit it
    // for the first row).
    void addRow(
        QWidget *row, bool dividerBefore = true, const GroupDividerStyle &dividerStyle = dividers::kPastFormIcon);
    // Shows or hides a row added earlier together with the divider above it.
    void setRowVisible(QWidget *row, bool visible);
    // None hides the badge; `dot` false draws the badge without its leading dot.
    void setBadge(const std::optional<settings::BadgeLook> &badge, bool dot = true);
    SoftBadge *badge() const { return m_badge; }
    QVBoxLayout *body() const { return m_body; }

private:
    TrayCard *m_card;
    QVBoxLayout *m_body;
    SoftBadge *m_badge = nullptr;
    QHBoxLayout *m_header;
    QHash<QWidget *, QWidget *> m_dividers;
};

// One settings row: icon, title and wrapping subtitle, and a trailing control. A row built to
// stack puts its control on a second line, indented, when the content is narrower than 540.
class SettingsRow : public TactileRow
{
    Q_OBJECT
public:
    SettingsRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *control,
        bool stackWhenCompact = false, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    // Chooses the wide or the stacked form for the content width.
    void setContentWidth(double contentWidth);
    bool isStacked() const { return m_stacked; }
    QWidget *control() const { return m_control; }
    // Puts `control` in place of the current one, which the caller then owns.
    void setControl(QWidget *control);

private:
    void place();

    QWidget *m_control;
    GantrixLabel *m_subtitle;
    QHBoxLayout *m_top;
    QHBoxLayout *m_bottom;
    bool m_stackWhenCompact;
    bool m_stacked = false;
};

// Items of one row's control, side by side, 8 apart.
QWidget *controlGroup(std::initializer_list<QWidget *> items);

} // namespace gantrix
