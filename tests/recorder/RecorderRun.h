#pragma once

// What the recorder's program tests share: the recorder started as systemd starts it (a socket the test
// holds, passed as descriptor 3 with LISTEN_FDS and LISTEN_PID) or by hand; the socket systemd would
// hold; the notification socket systemd would listen on; and the recordings read back.

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

/// A UDP socket on 127.0.0.1 with a 4 MiB queue, as systemd holds the unit's socket, or a queue of
/// `queueBytes`.
class HeldSocket {
public:
    explicit HeldSocket(int queueBytes = 4 * 1024 * 1024);
    ~HeldSocket();
    HeldSocket(const HeldSocket&) = delete;
    HeldSocket& operator=(const HeldSocket&) = delete;

    int Descriptor() const { return socket_; }
    std::uint16_t Port() const { return port_; }
    /// The kernel's count of the socket's drops, and the bytes waiting in its queue.
    std::uint32_t Drops() const;
    std::uint32_t QueuedBytes() const;

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

/// The AF_UNIX datagram socket a program's sd_notify talks to, as systemd's would be. It is read as the
/// messages come, whenever the test's event loop runs (the QTRY_ waits), as systemd reads its own: a
/// full socket (10 datagrams) would hold up the program's sd_notify, which waits for room.
class NotifySocket {
public:
    explicit NotifySocket(const QString& path);
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    const QString& Path() const { return path_; }
    /// Every message so far, oldest first; each may hold several lines ("READY=1\nSTATUS=...").
    QStringList Messages();
    /// The latest STATUS= text; empty before one.
    QString Status();
    /// The datagrams kept, as the latest STATUS= says; nothing before one.
    std::optional<std::uint64_t> Kept();

private:
    void Read();

    QString path_;
    int socket_ = -1;
    QStringList messages_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

/// A program started with posix_spawn, so that descriptor 3 is the socket handed over and nothing else.
class RecorderRun {
public:
    struct Launch {
        QStringList arguments;
        /// The socket to hand over as systemd does; -1: none, the recorder binds its own.
        int handed = -1;
        QString notify;
        std::optional<int> watchdogUsec;
        /// Started through this program instead (systemd-socket-activate), which hands its own socket.
        QStringList through;
    };

    RecorderRun(const QString& state, const QString& errors);
    /// Ends a program still running with SIGKILL.
    ~RecorderRun();
    RecorderRun(const RecorderRun&) = delete;
    RecorderRun& operator=(const RecorderRun&) = delete;

    bool Start(const Launch& launch);
    pid_t Pid() const { return pid_; }
    bool Signal(int signal);
    /// The exit code, or 128 + the signal that ended it; nothing when it still ran after `milliseconds`.
    std::optional<int> Wait(int milliseconds);
    /// What it wrote to its standard error.
    QByteArray Errors() const;

private:
    QString state_;
    QString errors_;
    pid_t pid_ = -1;
};

/// A folder's recordings read back oldest first, with the generated datagrams' numbers.
struct ReadBack {
    std::uint64_t datagrams = 0;
    std::set<std::uint64_t> numbers;
    std::uint64_t duplicates = 0;
    QStringList notes;
    QStringList files;
    /// Files without a closing note, and those whose last line is torn.
    QStringList unclosed;
    QStringList torn;
    /// Damaged lines, and a torn line anywhere but last.
    QStringList problems;
};

ReadBack ReadFolder(const QString& folder);
