#pragma once

#include <QString>

namespace gantrix::paths {

// The user's home directory, read from HOME at each call so tests can redirect it.
QString homeDirectory();

// "~/Library/Application Support/Gantrix": shared with the engine (approval socket,
// pricing file), so it keeps the engine's path on every platform.
QString dataDirectory();

// `path` with the home directory shown as "~": only for the home directory itself or a path
// inside it ("/home/al" must not turn "/home/alice" into "~ice"); anything else unchanged.
QString abbreviateHome(const QString &path, const QString &home);

// The approval socket inside the data directory.
QString approvalSocketPath();

// The bundle's resources folder: the install prefix's share/gantrix beside the binary's "../".
QString resourcesDirectory();

} // namespace gantrix::paths
