#pragma once

#include "core/engine/PricingRecords.h"
#include "ui/foundation/Dropdown.h"
#include "core/foundation/PricingModelOption.h"

namespace gantrix {

// The compact control that picks the tool whose rate prices the savings estimate: the
// current tool's icon, name and rate, opening a dropdown of every tool with its rate.
class PricingModelPicker : public AffectDropdownPicker
{
    Q_OBJECT
public:
    PricingModelPicker(const QString &selectedPreset, QList<ToolPricingEntry> liveTools, double controlHeight,
        bool compactTrigger, std::function<void(const QString &id)> onSelect, QWidget *parent = nullptr);

    PricingModelOption selectedOption() const { return m_selected; }

private:
    static QWidget *triggerLabel(const PricingModelOption &selected, bool compact, bool open);

    PricingModelOption m_selected;
};

} // namespace gantrix
