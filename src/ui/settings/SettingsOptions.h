#pragma once

#include "core/settings/SettingsRules.h"

#include <functional>

namespace gantrix {

class PopoverSwitch;
class QuietSecondaryButton;
class TraySegmentedControl;
struct SegmentedStyle;

// The controls the settings rows share, built the one way every section uses them.
TraySegmentedControl *segmentedControl(const QList<settings::SettingsOption> &options, const SegmentedStyle &style,
    std::function<void(const QString &)> onSelect);
// A switch that always shows the store's value: a flip only asks the store.
PopoverSwitch *settingsSwitch(std::function<void(bool)> onFlip);
// The quiet button of a row's control: height 25, radius 7, at its ideal size.
QuietSecondaryButton *quietActionButton(const QString &text, std::function<void()> action, bool destructive = false);

} // namespace gantrix
