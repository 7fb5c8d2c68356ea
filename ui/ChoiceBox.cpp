/*
 * Leaves wheel events unaccepted, so Qt offers them to the parent widget.
 */
#include "ui/ChoiceBox.h"

#include <QWheelEvent>

namespace zelm {

void ChoiceBox::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

} // namespace zelm
