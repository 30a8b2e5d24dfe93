#pragma once

#include "core/foundation/SoftTone.h"

#include <QStringList>

#include <optional>

// The widget-free half of GantrixTheme: the tone maps and the static-preview flag.
namespace gantrix::GantrixTheme {

// Risk level of a request: "critical"/"high" danger, "medium"/"mutating" warning, else neutral.
SoftTone toneForRisk(const QString &risk);

// Action of an audit or firewall event: "blocked"/"denied"/"read_only_blocked" danger,
// "redacted" warning, "approved" success, anything else info.
SoftTone toneForAction(const QString &action);

// The directory that follows "--render-previews" on a command line, when one does. A bare
// flag, or one followed by another option, names no directory.
std::optional<QString> previewDirectoryArgument(const QStringList &arguments);

// True when the process renders still previews ("--render-previews <dir>"): animated views
// then draw their resting state. Read from the process arguments on first use.
bool isStaticPreview();
void setStaticPreview(bool on);

} // namespace gantrix::GantrixTheme
