/*
 * Shows a match count as a flat button. ShowCount only stores the number and requests a frame;
 * Present, run by the frame's tick, updates the text and visibility, so several counts within one
 * frame show just the last.
 */
#include "watch/AlertCount.h"

#include <QAccessible>

namespace watch {

AlertCount::AlertCount(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("alertCount"));
    setFlat(true);
    // The status bar keeps its designed height: the button takes the height it is given.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(tr("Bulletins that held a watch word; press to reset the count"));
    setToolTip(accessibleDescription());
    connect(&frame_, &widgets::FramePacer::tick, this, &AlertCount::Present);
    hide();
}

void AlertCount::ShowCount(int count)
{
    count_ = count;
    frame_.Request();
}

void AlertCount::Present()
{
    const QString text = tr("Alerts %1").arg(count_);
    // An unchanged result skips the layout work and the accessibility event.
    if (text == this->text() && isVisible() == (count_ > 0))
        return;
    setText(text);
    setVisible(count_ > 0);
    if (QAccessible::isActive()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

} // namespace watch
