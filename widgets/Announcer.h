#pragma once

// Says a message to assistive technology without moving the focus or showing anything: a screen reader
// speaks it as it speaks a desktop notification. It has no pixels of its own; what a reader finds is a
// notification named by the last message, a child of the window it was made for.

#include <QObject>
#include <QString>

class QWidget;

namespace widgets {

class Announcer : public QObject {
    Q_OBJECT

public:
    explicit Announcer(QWidget* window);

    /// Tells listening assistive technology `message`; nothing when none listens.
    void Announce(const QString& message);
    /// Tells `message` at once, interrupting what the reader is saying (assertive); nothing when no
    /// assistive technology listens.
    void AnnounceAtOnce(const QString& message);
    /// The last message announced.
    QString Message() const { return message_; }

private:
    QString message_;
};

} // namespace widgets
