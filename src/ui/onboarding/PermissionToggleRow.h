#pragma once

#include "core/onboarding/OnboardingRules.h"
#include "ui/foundation/TactileRow.h"

#include <functional>
#include <optional>

class QBoxLayout;

namespace gantrix {

class GantrixLabel;
class PopoverSwitch;
class SoftBadge;

// A switch row of the setup flow: icon, title with an optional badge beside it (under it when
// both do not fit), a wrapping subtitle, and the switch. The switch shows what it is told.
class PermissionToggleRow : public TactileRow
{
    Q_OBJECT
public:
    PermissionToggleRow(const QString &icon, const QString &title, const QString &subtitle,
        std::function<void(bool)> onFlip, QWidget *parent = nullptr);

    void setValue(bool on, bool disabled);
    void setBadge(const std::optional<onboarding::Badge> &badge);
    PopoverSwitch *toggle() const { return m_switch; }
    SoftBadge *badge() const { return m_badge; }
    bool badgeStacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void chooseTitleForm();

    GantrixLabel *m_title;
    SoftBadge *m_badge;
    QBoxLayout *m_titleLine;
    PopoverSwitch *m_switch;
    bool m_stacked = false;
};

} // namespace gantrix
