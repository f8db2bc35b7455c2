#pragma once

// One thing said to assistive technology: a notification named by its message that starts showing once.
// A screen reader takes a notification that starts showing as something to speak at once, wherever the
// focus is; each message is an object of its own, so a reader that passes over repeated events of one
// object still hears every message.

#include <QObject>
#include <QString>

class QWidget;

namespace widgets {

class Announcement : public QObject {
    Q_OBJECT

public:
    /// A notification of `window`'s (its accessible parent), owned by `owner`.
    Announcement(const QString& message, QWidget* window, QObject* owner);

    QString Message() const { return message_; }
    QWidget* Window() const { return window_; }

    /// Tells listening assistive technology that the notification shows; nothing when none listens.
    /// `assertive`: to be said ahead of what a reader is saying, where the reader can tell.
    void Show(bool assertive = false);

private:
    QString message_;
    QWidget* window_;
};

} // namespace widgets
