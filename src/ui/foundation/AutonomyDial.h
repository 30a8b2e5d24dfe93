#pragma once

#include "core/foundation/AutonomyRules.h"
#include "ui/foundation/TrayCard.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace gantrix {

class AnimatedValue;
class GantrixLabel;
class SoftBadge;

// The count pill of a dial group header; its digits roll when the count changes.
class RollingCountPill : public QWidget
{
    Q_OBJECT
public:
    RollingCountPill(qsizetype count, SoftTone tone, QWidget *parent = nullptr);
    void setCount(qsizetype count, bool animated = true);
    void setTone(SoftTone tone);
    qsizetype count() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qsizetype m_count;
    qsizetype m_previous;
    SoftTone m_tone;
    AnimatedValue *m_roll; // 0: previous shown, 1: current shown
};

// One action of the dial: icon, title and detail, risk badge, and for guarded actions a
// pin that asks to turn the guard on or off (only in Active mode).
class AutonomyActionRow : public QWidget
{
    Q_OBJECT
public:
    using TogglePin = std::function<void(AutonomyGuard, bool)>;

    AutonomyActionRow(
        AutonomyActionItem item, ProtectionMode mode, bool isPinned, TogglePin onTogglePin, QWidget *parent = nullptr);

    const AutonomyActionItem &item() const { return m_item; }
    bool isHovered() const { return m_hovered; }
    // The pin button (absent for actions without a guard).
    QAbstractButton *pinButton() const { return m_pin; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AutonomyActionItem m_item;
    ProtectionMode m_mode;
    bool m_pinned;
    bool m_hovered = false;
    QAbstractButton *m_pin = nullptr;
};

// Which actions run on their own and which ask first or are blocked, for the current mode
// and guard flags; mode pills switch the mode. It draws what the host passes and reports
// intent through its two callbacks.
class AutonomyDialCard : public TrayCard
{
    Q_OBJECT
public:
    AutonomyDialCard(ProtectionMode mode, PolicyConfig policy, std::function<void(ProtectionMode)> onSelectMode,
        std::function<void(AutonomyGuard, bool)> onToggleGuard, QWidget *parent = nullptr);

    void setMode(ProtectionMode mode);
    void setPolicy(const PolicyConfig &policy);
    ProtectionMode mode() const { return m_mode; }
    const PolicyConfig &policy() const { return m_policy; }

    QList<AutonomyActionItem> autonomousItems() const { return gantrix::autonomousItems(m_mode, m_policy); }
    QList<AutonomyActionItem> gatedItems() const { return gantrix::gatedItems(m_mode, m_policy); }
    QList<AutonomyActionRow *> rows() const;
    QWidget *modePills() const { return m_pills; }

private:
    void refresh();
    void fillGroup(QVBoxLayout *rows, const QList<AutonomyActionItem> &items, const QString &emptyText);

    ProtectionMode m_mode;
    PolicyConfig m_policy;
    std::function<void(ProtectionMode)> m_onSelectMode;
    std::function<void(AutonomyGuard, bool)> m_onToggleGuard;
    GantrixLabel *m_description;
    SoftBadge *m_badge;
    QWidget *m_pills;
    GantrixLabel *m_gatedTitle;
    RollingCountPill *m_ownCount;
    RollingCountPill *m_gatedCount;
    QVBoxLayout *m_ownRows;
    QVBoxLayout *m_gatedRows;
};

} // namespace gantrix
