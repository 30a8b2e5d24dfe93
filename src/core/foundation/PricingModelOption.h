#pragma once

#include "core/engine/PricingRecords.h"
#include "core/foundation/DropdownRules.h"

#include <QList>
#include <QString>

namespace gantrix {

// One tool the savings estimate can be priced at.
struct PricingModelOption
{
    QString id;
    QString name;
    QString shortName;
    QString rateLabel; // "$3.00/M"
    DropdownLeadingIcon icon;

    bool operator==(const PricingModelOption &) const = default;

    // The built-in seven tools, used while no live catalogue is known.
    static const QList<PricingModelOption> &builtIn();
    // The live catalogue's tools as options (the built-in list when it is empty).
    static QList<PricingModelOption> resolvedOptions(const QList<ToolPricingEntry> &tools);
    // The option a stored preset means: exact id, then the older model names, else the first.
    static PricingModelOption resolve(const QString &preset, const QList<ToolPricingEntry> &tools);
    // The dropdown rows: value id, title name, trailing rate, the icon.
    static QList<DropdownOption> dropdownOptions(const QList<ToolPricingEntry> &tools);
};

} // namespace gantrix
