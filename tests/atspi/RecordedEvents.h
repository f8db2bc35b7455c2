/*
 * Record copies each accessibility event into the shared list `recorded`, in order of arrival, and
 * Of filters that list by object and event type. The list grows until it is cleared, so a test
 * clears it just before the step it measures. All of it sits in an unnamed namespace, so a source
 * file that includes it has its own list and handler.
 */
#pragma once

// What Qt sends assistive technology, recorded by an update handler the tests install: each event's
// object and kind, and what it says of text, caret, state or name.

#include <QAccessible>
#include <QObject>
#include <QString>

#include <vector>

namespace {

// Holds copies of the values, as the event itself need not outlive the handler call.
struct Recorded {
    QAccessible::Event type;
    QObject* object;
    // Stays -1 for events that carry no text offset.
    int position = -1;
    QString text;
    QAccessible::State changed;
};

std::vector<Recorded> recorded;

void Record(QAccessibleEvent* event)
{
    Recorded entry{event->type(), event->object(), -1, {}, {}};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        entry.position = inserted->changePosition();
        entry.text = inserted->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        entry.position = removed->changePosition();
        entry.text = removed->textRemoved();
        break;
    }
    case QAccessible::TextCaretMoved:
        entry.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    case QAccessible::StateChanged:
        // These are the states that flipped, in either direction, not their new values.
        entry.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        break;
    case QAccessible::ObjectShow:
        entry.text = event->accessibleInterface()->text(QAccessible::Name);
        break;
    default:
        break;
    }
    recorded.push_back(entry);
}

std::vector<Recorded> Of(const QObject* object, QAccessible::Event type)
{
    std::vector<Recorded> found;
    for (const Recorded& entry : recorded)
        if (entry.object == object && entry.type == type)
            found.push_back(entry);
    return found;
}

} // namespace
