/*
 * Builds ready-wired controls for settings rows: each function creates a widget without a parent,
 * connects the given callback and returns it, leaving the caller to place it in a layout that
 * takes it over.
 */
#include "ui/settings/SettingsOptions.h"

#include "ui/foundation/PopoverSwitch.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/SegmentedControls.h"

namespace gantrix {

TraySegmentedControl *segmentedControl(const QList<settings::SettingsOption> &options, const SegmentedStyle &style,
    std::function<void(const QString &)> onSelect)
{
    QList<TraySegmentedOption> segments;
    for (const settings::SettingsOption &o : options)
        segments.append({o.value, o.label});
    // The first option starts out selected; a caller with another current value has to call
    // setSelection() afterwards.
    auto *control = new TraySegmentedControl(
        segments, options.isEmpty() ? QString() : options.constFirst().value, style, std::move(onSelect));
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return control;
}

PopoverSwitch *settingsSwitch(std::function<void(bool)> onFlip)
{
    auto *s = new PopoverSwitch;
    // The switch is also the connection's context, so the callback goes away with it. It must hold
    // a callable, since calling an empty std::function throws.
    QObject::connect(s, &PopoverSwitch::flipRequested, s, [onFlip = std::move(onFlip)](bool on) { onFlip(on); });
    return s;
}

QuietSecondaryButton *quietActionButton(const QString &text, std::function<void()> action, bool destructive)
{
    auto *button = new QuietSecondaryButton(text, destructive ? buttons::kQuietDestructive : buttons::kQuiet);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

} // namespace gantrix
