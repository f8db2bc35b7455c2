#include "app/UnixSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler reaches nothing but what is static: the socket pair's two ends. A program has one
// set of handlers, so one pair serves it.
int pair_[2] = {-1, -1};

void Handle(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<char>(signal);
    // Async-signal-safe calls only. A full pair means a close is on its way already.
    static_cast<void>(::write(pair_[0], &byte, 1));
    errno = saved;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void SetHandler(void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

UnixSignals::UnixSignals(QObject* parent) : QObject(parent)
{
    if (pair_[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair_) != 0)
        return;
    notifier_ = new QSocketNotifier(pair_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UnixSignals::SignalArrived);
    // Once each: the second of a kind finds the system's own handling.
    SetHandler(&Handle, SA_RESTART | SA_RESETHAND);
}

UnixSignals::~UnixSignals()
{
    if (!notifier_)
        return;
    SetHandler(SIG_DFL, 0);
    for (int& end : pair_) {
        ::close(end);
        end = -1;
    }
}

void UnixSignals::SignalArrived()
{
    char signal = 0;
    if (::read(pair_[1], &signal, 1) != 1)
        return;
    std::fprintf(stderr, "dravik-demo: %s: closing the window\n", SignalName(signal));
    if (window_)
        window_->close();
    // A dialog's own event loop may be running: every loop ends, the program's with exit code 0.
    QCoreApplication::exit(0);
}

} // namespace app
