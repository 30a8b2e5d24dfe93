/*
 * Switches a control's enabled state, tooltip, opacity and cursor together, all from one optional
 * text.
 */
#include "ui/foundation/WaitingControl.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace gantrix {

void showWaiting(QWidget *control, const std::optional<QString> &waitingFor)
{
    control->setEnabled(!waitingFor);
    control->setToolTip(waitingFor.value_or(QString()));
    if (!waitingFor) {
        control->setGraphicsEffect(nullptr);
        control->unsetCursor();
        return;
    }
    // An effect already on the control is kept, so repeated calls while it waits do not create a
    // new one each time.
    if (!control->graphicsEffect()) {
        auto *effect = new QGraphicsOpacityEffect(control);
        effect->setOpacity(0.45);
        control->setGraphicsEffect(effect);
    }
    control->setCursor(Qt::BusyCursor);
}

} // namespace gantrix
