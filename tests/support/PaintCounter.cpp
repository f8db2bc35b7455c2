/*
 * Counts paint events as the widget's event filter and passes each to the base class, which blocks
 * none.
 */
#include "tests/support/PaintCounter.h"

#include <QEvent>
#include <QWidget>

namespace load {

PaintCounter::PaintCounter(QWidget& widget)
{
    widget.installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++count_;
    return QObject::eventFilter(watched, event);
}

} // namespace load
