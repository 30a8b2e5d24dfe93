#pragma once

#include <QString>

namespace gantrix::WorkspaceNameRules {

// The order a file browser gives names, in the user's locale: case-insensitive, runs of digits
// compared by value ("api2" before "api10") and before other text. Negative, zero or positive.
// Zero only for names that differ at most in letter case or leading zeros. Both the sidebar's
// name order and discovery's use it.
int compareNames(const QString &a, const QString &b);

// compareNames, then the exact text, so no two different names ever tie.
bool namesInOrder(const QString &a, const QString &b);

} // namespace gantrix::WorkspaceNameRules
