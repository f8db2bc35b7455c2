/*
 * Has a screen reader speak a message that no visible widget shows. Announcement holds the text
 * and the window, and a factory registered with Qt gives it an accessible interface through which
 * the text can be read. Show then sends the event that points assistive technology to it.
 */
#include "widgets/Announcement.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

#include <mutex>

namespace widgets {

namespace {

// No pixels and no children: a name, and the window it speaks for.
class AnnouncementAccessible : public QAccessibleObject {
public:
    explicit AnnouncementAccessible(Announcement* announcement) : QAccessibleObject(announcement) {}

    QAccessibleInterface* parent() const override
    {
        // Places the object under its window in the accessible tree, although it is no widget.
        return QAccessible::queryAccessibleInterface(Of()->Window());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? Of()->Message() : QString();
    }

private:
    // The cast holds because AnnouncementFactory makes this interface for Announcement objects
    // only.
    Announcement* Of() const { return static_cast<Announcement*>(object()); }
};

QAccessibleInterface* AnnouncementFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(Announcement::staticMetaObject.className()))
        return new AnnouncementAccessible(static_cast<Announcement*>(object));
    // Null tells Qt that this factory does not serve the class, so that it goes on looking.
    return nullptr;
}

} // namespace

Announcement::Announcement(const QString& message, QWidget* window, QObject* owner)
    : QObject(owner), message_(message), window_(window)
{
    // Factories are registered for the whole process, so one installation serves later
    // announcements too.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&AnnouncementFactory); });
}

void Announcement::Show([[maybe_unused]] bool assertive)
{
    // With no assistive technology active there is nobody to tell, and the call does nothing.
    if (!QAccessible::isActive())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(this, message_);
    // Without this the event keeps Qt's default politeness, which is polite.
    if (assertive)
        announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&announcement);
#else
    // Qt before 6.8 has no announcement event.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    // The event carries no text: the message is read as the object's name, under the role of a
    // notification. There is no politeness to set here, so assertive has no effect.
    QAccessible::updateAccessibility(&shown);
#endif
}

} // namespace widgets
