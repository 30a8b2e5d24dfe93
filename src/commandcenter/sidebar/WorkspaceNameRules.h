#pragma once

#include <QString>

namespace gantrix::WorkspaceNameRules {

// The order a file browser gives names: case-insensitive, runs of digits compared by value
// ("api2" before "api10"). Negative, zero or positive. Names that differ only in case or in
// leading zeros compare equal here.
int compareNames(const QString &a, const QString &b);

// compareNames, then the exact text, so no two different names ever tie.
bool namesInOrder(const QString &a, const QString &b);

} // namespace gantrix::WorkspaceNameRules
