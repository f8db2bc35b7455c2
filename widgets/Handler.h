#pragma once

// The operator's commands run as event handlers: an exception that escapes one is shown by the standard
// error box over the handler's window, and the program goes on. Every signal that runs a command is
// connected with ConnectHandler, which catches at the handler's edge, so that no exception unwinds
// through Qt's own frames (which Qt does not support).
//
//   ConnectHandler(button, &QPushButton::clicked, this, &Dialog::Add);
//   ConnectHandler(action, &QAction::triggered, this, [this](bool on) { ... });

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

class QWidget;

namespace widgets {

/// What the handlers of a window and of every widget, dialog and window under it share: the error box's
/// caption, and a probe for tests. Without one over them, handlers caption the box with the
/// application's display name.
class HandlerGuard : public QObject {
    Q_OBJECT

public:
    /// Guards the handlers under `window`, which owns the guard.
    HandlerGuard(QString caption, QWidget& window);

    const QString& Caption() const { return caption_; }
    /// Runs at the start of every handler under the guard, inside its catch: a probe that throws makes any
    /// handler fail as a fault deep inside it would. Empty, nothing runs; the program sets none.
    void SetProbe(std::function<void()> probe) { probe_ = std::move(probe); }
    void Probe() const;

private:
    QString caption_;
    std::function<void()> probe_;
};

/// The guard of the nearest of `object` and its parents that has one; null when none has.
const HandlerGuard* GuardOver(const QObject* object);

/// The standard error box: `message` as plain text and a full stop, an error icon, one OK button, the
/// guard's caption; a dialog of `owner`'s window (else of the active window), so every desktop opens it
/// over that window. Application-modal but not blocking, so the handler that raised it returns at once.
void ShowError(std::string_view message, QWidget* owner = nullptr);
/// The standard error box for an exception's message.
void ShowException(const std::exception& error, QWidget* owner = nullptr);
/// The standard error box for whatever `escaped` holds, over the window of `context` (a widget, or an
/// object with one among its parents).
void ShowEscaped(const std::exception_ptr& escaped, const QObject* context);

/// Runs `handler` as an event handler of `context`: what escapes it is shown over `context`'s window.
template <typename Handler> void RunHandler(Handler&& handler, const QObject* context)
{
    try {
        if (const HandlerGuard* guard = GuardOver(context))
            guard->Probe();
        std::forward<Handler>(handler)();
    } catch (...) {
        ShowEscaped(std::current_exception(), context);
    }
}

namespace detail {

// A member function of a receiver, called with as many of the signal's arguments as it takes.
template <typename Receiver, typename Member> struct BoundMember {
    Receiver* receiver;
    Member member;

    template <typename... Args>
    requires std::is_invocable_v<Member, Receiver*, Args...>
    void operator()(Args&&... args) const { std::invoke(member, receiver, std::forward<Args>(args)...); }
};

// A slot run as a handler. Callable with exactly the argument lists the slot takes, so Qt passes it as
// many of the signal's arguments as the slot wants.
template <typename Slot> struct GuardedSlot {
    const QObject* context;
    Slot slot;

    template <typename... Args>
    requires std::is_invocable_v<const Slot&, Args...>
    void operator()(Args&&... args) const
    {
        RunHandler([&] { std::invoke(slot, std::forward<Args>(args)...); }, context);
    }
};

} // namespace detail

/// Connects `signal` of `sender` to `slot`, a member function of `receiver` or a function object that
/// `receiver` is the context of, to run as an event handler of `owner`: of `receiver` unless given, as
/// for a receiver outside the widgets' tree.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection ConnectHandler(const Sender* sender, Signal signal, Receiver* receiver, Slot slot,
                                       const QObject* owner = nullptr)
{
    const QObject* context = owner ? owner : receiver;
    if constexpr (std::is_member_function_pointer_v<Slot>) {
        using Bound = detail::BoundMember<Receiver, Slot>;
        return QObject::connect(sender, signal, receiver,
                                detail::GuardedSlot<Bound>{context, {receiver, slot}});
    } else {
        return QObject::connect(sender, signal, receiver,
                                detail::GuardedSlot<Slot>{context, std::move(slot)});
    }
}

} // namespace widgets
