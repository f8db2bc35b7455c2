#include "widgets/Announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

#include <mutex>

namespace widgets {

namespace {

// Qt before 6.8 has no announcement event. A notification whose showing starts is what screen readers
// on the desktop's accessibility bus speak at once, wherever the focus is, so the announcer is one that
// starts showing again for each message.
class AnnouncerAccessible : public QAccessibleObject {
public:
    explicit AnnouncerAccessible(Announcer* announcer) : QAccessibleObject(announcer) {}

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<Announcer*>(object())->Message() : QString();
    }
};

QAccessibleInterface* AnnouncerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new AnnouncerAccessible(static_cast<Announcer*>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* window) : QObject(window)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&AnnouncerFactory); });
}

void Announcer::Announce(const QString& message)
{
    message_ = message;
    if (!QAccessible::isActive())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(this, message);
    QAccessible::updateAccessibility(&announcement);
#else
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

void Announcer::AnnounceAtOnce(const QString& message)
{
    // A notification that starts showing is spoken at once already.
    Announce(message);
}

} // namespace widgets
