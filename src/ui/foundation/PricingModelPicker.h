#pragma once

#include "core/engine/PricingRecords.h"
#include "ui/foundation/Dropdown.h"
#include "core/foundation/PricingModelOption.h"

namespace gantrix {

// How the pricing picker looks: its height, and whether its trigger names the tool by its short
// name (compact) or its full one.
struct PricingPickerStyle
{
    double controlHeight = 25;
    bool compactTrigger = false;
};

namespace pricingpickers {
inline constexpr PricingPickerStyle kFull{};
inline constexpr PricingPickerStyle kCompact{.compactTrigger = true};
} // namespace pricingpickers

// The compact control that picks the tool whose rate prices the savings estimate: the
// current tool's icon, name and rate, opening a dropdown of every tool with its rate.
class PricingModelPicker : public AffectDropdownPicker
{
    Q_OBJECT
public:
    PricingModelPicker(const QString &selectedPreset, QList<ToolPricingEntry> liveTools,
        const PricingPickerStyle &style, std::function<void(const QString &id)> onSelect, QWidget *parent = nullptr);

    PricingModelOption selectedOption() const { return m_selected; }

private:
    static QWidget *triggerLabel(const PricingModelOption &selected, bool compact, bool open);

    PricingModelOption m_selected;
};

} // namespace gantrix
