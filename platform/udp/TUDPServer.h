#pragma once

// The UDP server component: one datagram socket on 0.0.0.0 with broadcast reception, notified on the
// thread that created the component (the UI thread), on which every member is called. Failures travel as the
// OnError event, never as exceptions; the one exception is core::EConvertError from OpenListener for a port
// text that is no number.

#include "core/PortText.h"
#include "platform/udp/SocketApi.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

class QSocketNotifier;
class QTimer;

namespace udp {

enum class TSocketState { NotStarted, Closed, Listening };

class TUDPServer {
public:
    using TOnData = std::function<void(TUDPServer& sender, int socket)>;
    using TOnError = std::function<void(TUDPServer& sender, int error, const std::string& msg)>;

    /// Largest datagram delivered; a longer one is discarded with "Message too long".
    static constexpr std::size_t BufferSize = 1024;

    explicit TUDPServer(std::unique_ptr<SocketApi> api = MakePosixSocketApi());
    ~TUDPServer();
    TUDPServer(const TUDPServer&) = delete;
    TUDPServer& operator=(const TUDPServer&) = delete;

    /// Called once per read notification; it should read one datagram (ReadDatagram), since the
    /// notification repeats while one waits.
    TOnData OnData;
    /// Called with a Windows Sockets code and its text for every failure that is reported.
    TOnError OnError;

    TSocketState State() const { return state_; }
    const std::string& Port() const { return port_; }
    void SetPort(std::string port) { port_ = std::move(port); }

    const std::string& Version() const { return info_.version; }
    const std::string& Description() const { return info_.description; }
    const std::string& SystemStatus() const { return info_.systemStatus; }

    /// The local host's name; empty after a reported failure.
    std::string LocalHostName();
    /// The first IPv4 address of the local host in dotted decimal; empty on failure.
    std::string LocalHostAddress();

    /// Resolves Port (UDP service name first, then an integer) and starts listening. Throws
    /// core::EConvertError when Port is neither; every other failure goes through OnError.
    void OpenListener();
    /// Stops notifications, throws away queued datagrams and closes the socket.
    void CloseListener();

    /// Reads one datagram of at most BufferSize bytes; empty when none waits or on a reported failure.
    std::string ReadDatagram(int socket);

private:
    /// Calls OnError, when assigned, with a Windows Sockets code and its text.
    void ReportError(int code);
    void ReportErrno(int error);
    /// The port that Port names; throws core::EConvertError when it names none.
    std::uint16_t ResolvePort() const;
    /// The steps of an open after the socket exists; 0 or the errno of the step that failed.
    int PrepareSocket(std::uint16_t port);
    /// Reads and discards queued datagrams until none waits; 0 or the errno of a failed read.
    int DrainQueue();
    void HandleReadNotification();
    /// The notifier's rest after the queue ran dry is over.
    void EndRest();
    /// Hands one waiting datagram to OnData; false when an error was reported or the listener closed.
    bool DeliverOne();
    /// Stops notifications and closes the socket after a failed open, whatever the close says.
    void ReleaseSocket();

    std::unique_ptr<SocketApi> api_;
    TSocketState state_ = TSocketState::NotStarted;
    StartupInfo info_;
    std::string port_;
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> rearm_;
    char buffer_[BufferSize];
};

} // namespace udp
