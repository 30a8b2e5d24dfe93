#pragma once

#include <QString>

#include <functional>

namespace gantrix::platform {

// Opens a folder in the desktop's file manager, through xdg-open where it is installed, else
// through whatever opener Qt knows for this desktop. Nothing is said on success; when nothing
// opens it, `failed` is called on this thread, now or once the opener has given up, with the
// reason in plain words ("no file manager was found").
void openFolder(const QString &path, std::function<void(const QString &reason)> failed);

} // namespace gantrix::platform
