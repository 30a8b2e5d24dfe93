#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace gantrix {

// A control whose engine run still goes waits, dimmed and not clickable, with a busy cursor and
// what it waits for as its tooltip, until the status that follows the run is in: it never
// looks idle or done meanwhile. No text: the control is itself again.
void showWaiting(QWidget *control, const std::optional<QString> &waitingFor);

} // namespace gantrix
