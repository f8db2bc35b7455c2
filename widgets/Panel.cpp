/*
 * Lets QFrame paint first and then draws the caption over it, centred in the area inside the
 * bevel; an empty caption adds nothing.
 */
#include "widgets/Panel.h"

#include <QPainter>

namespace widgets {

Panel::Panel(const QString& caption, QWidget* parent) : QFrame(parent), caption_(caption)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
}

void Panel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (caption_.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

} // namespace widgets
