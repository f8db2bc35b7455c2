#pragma once

// The UDP listener: one datagram socket, on 0.0.0.0 with broadcast reception unless told another address
// or multicast groups, read on the thread that made the listener (the UI thread) whenever the socket has
// datagrams. It hands each one out as a value and each failure as a signal; an open says how it went in
// what it returns.

#include "platform/udp/HostLookup.h"
#include "platform/udp/SocketApi.h"

#include "net/Address.h"

#include <QObject>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace udp {

enum class ListenerState {
    NotStarted, ///< the socket layer did not start: the listener never listens
    Closed,
    Listening,
};

/// One read from the socket.
struct Datagram {
    std::string bytes;
    /// False when none waited or the read failed (an oversize datagram included); the bytes are empty.
    bool received = false;
    /// Where it came from: "127.0.0.1:40000", "[::1]:40000".
    std::string sender;
    /// When the kernel took it in, in microseconds since 1970-01-01 UTC; the time of the read where the
    /// kernel did not say.
    std::int64_t arrivalMicros = 0;
    /// How many datagrams the kernel had dropped on the socket for want of queue space, as of this read:
    /// a drop shows with the first datagram queued after it, or once the listener asked the socket (see
    /// UdpListener::AskKernelDrops).
    std::uint32_t kernelDrops = 0;
};

/// What an open came to.
struct OpenResult {
    enum class Outcome {
        Listening,      ///< listening now, or already
        Failed,         ///< a step of the open failed: `error` and `message` say which failure
        PortNotANumber, ///< the port text is neither a UDP service nor an integer: `message` says so
        NotStarted,     ///< the socket layer never started; nothing was tried
    };
    Outcome outcome = Outcome::Listening;
    /// Failed: the Windows Sockets code.
    int error = 0;
    /// Failed: the code's text; PortNotANumber: "'<port>' is not a valid integer value".
    std::string message;
    /// Failed: the port the text named.
    std::uint16_t port = 0;
};

class UdpListener : public QObject {
    Q_OBJECT

public:
    using ExceptionHandler = std::function<void(const std::exception& error)>;

    /// Largest datagram delivered; a longer one is discarded with "Message too long".
    static constexpr std::size_t BufferSize = 1024;

    /// Starts the socket layer through `api`; a failure leaves the listener NotStarted, without a word.
    explicit UdpListener(std::unique_ptr<SocketApi> api = MakePosixSocketApi(), QObject* parent = nullptr);
    /// Closes the socket as Close does, and regardless after a failed close; a failure is still reported.
    ~UdpListener() override;
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    ListenerState State() const { return state_; }
    /// What the socket layer said of itself when it started; empty texts when it did not.
    const StartupInfo& Startup() const { return info_; }

    /// The local address to listen on from the next open, IPv4 or IPv6; none: every IPv4 address, or with
    /// groups every address of the groups' family.
    void SetBindAddress(std::optional<net::Address> address) { bindAddress_ = address; }
    /// The multicast groups to join from the next open, all of the listening address's family.
    void SetGroups(std::vector<net::Group> groups) { groups_ = std::move(groups); }
    /// While listening, the address set to listen on as text ("127.0.0.1", "::1"); empty when none was set
    /// and the listener takes every address, for which the local host's address is the one to show.
    const std::string& ListeningAddress() const { return listeningAddress_; }
    /// The port text of the latest open, as given.
    const std::string& Port() const { return port_; }
    /// While listening, the address bound ("0.0.0.0" when none was set) and the port as a number.
    const net::Address& BoundAddress() const { return boundAddress_; }
    std::uint16_t BoundPort() const { return boundPort_; }

    /// Resolves `port` (a UDP service name first, then an integer, of which the low 16 bits count) and
    /// starts listening; already listening, it does nothing.
    OpenResult Open(const std::string& port);
    /// Stops reading, throws away queued datagrams, takes the socket's count of drops (see AskKernelDrops)
    /// and closes the socket. A failure is reported, and the listener then goes on Listening with its
    /// socket open but no longer read.
    void Close();

    /// A lookup of the local host through this listener's socket layer.
    std::unique_ptr<HostLookup> MakeHostLookup() const;

    /// The open socket; -1 when there is none.
    int SocketDescriptor() const { return socket_; }
    /// As of the latest datagram read, or the latest count the socket gave; 0 after an open. See
    /// Datagram::kernelDrops.
    std::uint32_t KernelDrops() const { return kernelDrops_; }
    /// Asks the socket for its own count of drops, which holds also those that no datagram read has told:
    /// the drops at the end of a burst, after which no datagram comes. KernelDrops takes it once no
    /// datagram waits to be read, as one still queued may have come before them and read as before them.
    /// A socket that cannot say leaves the count as it was.
    void AskKernelDrops();

    /// Takes an exception that escapes a read or the handling of what it read, so that it never unwinds
    /// through the event loop; the listener then goes on. Without one the exception escapes.
    void SetExceptionHandler(ExceptionHandler handler) { exceptionHandler_ = std::move(handler); }

signals:
    /// One per read: a datagram, or an empty one for a read that found none or failed (the failure comes
    /// next, as errorOccurred). Handlers may close the listener.
    void datagramRead(const udp::Datagram& datagram);
    /// A failure of a read, of the socket, of a close: its Windows Sockets code and that code's text.
    void errorOccurred(int error, const std::string& message);

private:
    void ReportError(int code);
    void ReportErrno(int error);
    OpenResult Failure(int error, std::uint16_t port);
    /// The address the next open binds: the one set, or a wildcard of the groups' family.
    net::Address ListenAddress() const;
    /// The steps of an open after the socket exists; 0 or the errno of the step that failed.
    int PrepareSocket(const net::Address& address, std::uint16_t port);
    /// Reads and discards queued datagrams until none waits; 0 or the errno of a failed read.
    int DrainQueue();
    /// Takes the socket's count of drops; `evenWhileQueued` when nothing more is to be read.
    void TakeSocketDrops(bool evenWhileQueued);
    void ReadPendingDatagrams();
    /// The notifier's rest after the queue ran dry is over.
    void EndRest();
    /// Reads one datagram and hands it out; false when an error was reported or the listener closed.
    bool DeliverOne();
    /// Fills read_ from one receive; 0 or the Windows Sockets code of a failure to report.
    int ReadOne();
    /// Stops notifications and closes the socket after a failed open, whatever the close says.
    void ReleaseSocket();

    std::shared_ptr<SocketApi> api_;
    ListenerState state_ = ListenerState::NotStarted;
    StartupInfo info_;
    std::string port_;
    std::optional<net::Address> bindAddress_;
    std::string listeningAddress_;
    net::Address boundAddress_;
    std::uint16_t boundPort_ = 0;
    std::vector<net::Group> groups_;
    std::uint32_t kernelDrops_ = 0;
    ExceptionHandler exceptionHandler_;
    // The latest read, kept so that its strings keep their room from one datagram to the next; and the
    // latest sender, whose text is seldom made anew since a feed mostly comes from one.
    Datagram read_;
    net::Address sender_;
    std::uint16_t senderPort_ = 0;
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> rest_;
    char buffer_[BufferSize];
};

} // namespace udp
