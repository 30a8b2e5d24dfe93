#pragma once

namespace gantrix::platform {

// A Qt GUI binary aborts when no display is reachable. Call before QApplication:
// picks "offscreen" when the caller asks for it (tests, previews) or when no
// display is set, unless QT_QPA_PLATFORM is already chosen.
void chooseQpaPlatform(bool preferOffscreen);

// Gives the process a private XDG_RUNTIME_DIR (mode 0700) when none is set, so Qt
// does not warn on every start.
void ensureRuntimeDirectory();

} // namespace gantrix::platform
