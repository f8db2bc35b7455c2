#include "watch/AlertCount.h"

#include <QAccessible>

namespace watch {

AlertCount::AlertCount(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("alertCount"));
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(tr("Bulletins that held a watch word; press to reset the count"));
    setToolTip(accessibleDescription());
    hide();
}

void AlertCount::ShowCount(int count)
{
    setText(tr("Alerts %1").arg(count));
    setVisible(count > 0);
    if (QAccessible::isActive()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

} // namespace watch
