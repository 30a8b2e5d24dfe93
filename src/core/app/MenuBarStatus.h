#pragma once

#include <QString>

#include <optional>

#include "core/engine/PolicyRecords.h"

namespace gantrix {

// The tray item's symbol and metric text for the store's state: a pending approval wins over
// every mode; Active and Strict show the compact tokens saved when there are any.
struct MenuBarStatus
{
    QString symbol;
    QString metric;

    bool operator==(const MenuBarStatus &) const = default;
};

// tokensSaved: the status's estimated tokens saved, none without a status.
MenuBarStatus menuBarStatus(bool approvalPending, ProtectionMode mode, std::optional<quint64> tokensSaved);

} // namespace gantrix
