#include "platform/udp/UdpListener.h"

#include "feed/FeedRecordLines.h"
#include "feed/PortText.h"
#include "feed/WinsockErrors.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace udp {

namespace {

// A large queue rides out bursts that arrive while the UI thread is busy; the system may grant less.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

// Bounds the work of a close under a flood; the close itself drops whatever is still queued.
constexpr int kMaxDrainReads = 1'000'000;

// How long one wakeup may go on reading datagrams, and how long the notifier rests once the queue is
// empty.
constexpr std::chrono::milliseconds kDrainSlice(4);
constexpr std::chrono::milliseconds kRestDelay(20);

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

OpenResult Came(OpenResult::Outcome outcome, int error = 0, std::string message = {})
{
    OpenResult result;
    result.outcome = outcome;
    result.error = error;
    result.message = std::move(message);
    return result;
}

} // namespace

UdpListener::UdpListener(std::unique_ptr<SocketApi> api, QObject* parent)
    : QObject(parent), api_(std::move(api))
{
    StartupInfo info;
    // Nobody could hear of a failure yet: it shows in what the listener then says of itself.
    if (api_->Startup(info) != 0)
        return;
    info_ = std::move(info);
    state_ = ListenerState::Closed;
}

UdpListener::~UdpListener()
{
    Close();
    if (socket_ >= 0) {
        rest_.reset();
        notifier_.reset();
        if (const int error = api_->Close(socket_); error != 0)
            ReportErrno(error);
        socket_ = -1;
    }
}

OpenResult UdpListener::Open(const std::string& port)
{
    port_ = port;
    if (state_ == ListenerState::NotStarted)
        return Came(OpenResult::Outcome::NotStarted);
    if (state_ == ListenerState::Listening)
        return Came(OpenResult::Outcome::Listening);

    const std::optional<std::uint16_t> number = feed::PortNumber(port, api_->UdpServicePort(port));
    if (!number)
        return Came(OpenResult::Outcome::PortNotANumber, 0, feed::NotAValidIntegerMessage(port));
    const net::Address address = ListenAddress();
    // One socket hears one family.
    for (const net::Group& group : groups_) {
        if (group.address.family != address.family)
            return Failure(EAFNOSUPPORT, *number);
    }

    if (const int error = api_->OpenSocket(address.family, socket_); error != 0) {
        socket_ = -1;
        return Failure(error, *number);
    }
    if (const int error = PrepareSocket(address, *number); error != 0) {
        ReleaseSocket();
        return Failure(error, *number);
    }
    kernelDrops_ = 0;
    listeningAddress_ = bindAddress_ ? net::AddressText(address) : std::string();
    boundAddress_ = address;
    boundPort_ = *number;
    state_ = ListenerState::Listening;
    return Came(OpenResult::Outcome::Listening);
}

void UdpListener::Close()
{
    if (state_ != ListenerState::Listening)
        return;
    // The notifier goes first: it must never watch a descriptor that is closed or reused.
    rest_.reset();
    notifier_.reset();
    if (const int error = DrainQueue(); error != 0) {
        ReportErrno(error);
        return;
    }
    // What the drain threw away is no one's to tell: every drop so far came before the end.
    TakeSocketDrops(true);
    if (const int error = api_->Close(socket_); error != 0) {
        ReportErrno(error);
        return;
    }
    socket_ = -1;
    listeningAddress_.clear();
    state_ = ListenerState::Closed;
}

void UdpListener::AskKernelDrops()
{
    if (state_ == ListenerState::Listening)
        TakeSocketDrops(false);
}

std::unique_ptr<HostLookup> UdpListener::MakeHostLookup() const
{
    return std::make_unique<HostLookup>(api_, state_ != ListenerState::NotStarted);
}

void UdpListener::ReportError(int code)
{
    emit errorOccurred(code, std::string(feed::WinsockErrorText(code)));
}

void UdpListener::ReportErrno(int error)
{
    ReportError(feed::WinsockCodeFromErrno(error));
}

OpenResult UdpListener::Failure(int error, std::uint16_t port)
{
    const int code = feed::WinsockCodeFromErrno(error);
    OpenResult result = Came(OpenResult::Outcome::Failed, code, std::string(feed::WinsockErrorText(code)));
    result.port = port;
    return result;
}

net::Address UdpListener::ListenAddress() const
{
    if (bindAddress_)
        return *bindAddress_;
    if (!groups_.empty() && groups_.front().address.family == net::Family::IPv6)
        return net::Address::AnyIPv6();
    return net::Address::AnyIPv4();
}

int UdpListener::PrepareSocket(const net::Address& address, std::uint16_t port)
{
    if (const int error = api_->SetNonBlocking(socket_); error != 0)
        return error;
    notifier_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    rest_ = std::make_unique<QTimer>();
    rest_->setSingleShot(true);
    rest_->setInterval(kRestDelay);
    // Both go with the socket, and their connections with them: a closed listener hears nothing.
    connect(rest_.get(), &QTimer::timeout, this, &UdpListener::EndRest);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UdpListener::ReadPendingDatagrams);
    // IPv6 has no broadcast.
    if (address.family == net::Family::IPv4) {
        if (const int error = api_->EnableBroadcast(socket_); error != 0)
            return error;
    }
    // A refusal of any of these only costs a figure or a nicety, which is no reason to refuse to listen:
    // the default queue size, the arrival time taken at the read instead, no drop count, other programs'
    // groups heard too.
    static_cast<void>(api_->SetReceiveBuffer(socket_, kReceiveBufferBytes));
    static_cast<void>(api_->EnableArrivalTimes(socket_));
    static_cast<void>(api_->EnableDropCounts(socket_));
    if (!groups_.empty())
        static_cast<void>(api_->RestrictToJoinedGroups(socket_, address.family));
    if (const int error = api_->Bind(socket_, address, port); error != 0)
        return error;
    for (const net::Group& group : groups_) {
        if (const int error = api_->JoinGroup(socket_, group); error != 0)
            return error;
    }
    return 0;
}

int UdpListener::DrainQueue()
{
    for (int read = 0; read < kMaxDrainReads; ++read) {
        Received received;
        const int error = api_->Receive(socket_, buffer_, BufferSize, received);
        if (WouldBlock(error))
            return 0;
        if (error != 0)
            return error;
    }
    return 0;
}

void UdpListener::TakeSocketDrops(bool evenWhileQueued)
{
    QueueState queue;
    if (api_->ReadQueueState(socket_, queue) != 0)
        return;
    if (evenWhileQueued || queue.queuedBytes == 0)
        kernelDrops_ = std::max(kernelDrops_, queue.drops);
}

void UdpListener::ReadPendingDatagrams()
{
    // One wakeup serves every datagram that waits, within a slice that keeps the window responsive;
    // what is left over brings the next wakeup straight after the window's other events.
    const auto deadline = std::chrono::steady_clock::now() + kDrainSlice;
    for (;;) {
        if (!DeliverOne() || std::chrono::steady_clock::now() >= deadline)
            return;
        bool readable = false;
        if (api_->PollReadable(socket_, readable) != 0 || !readable)
            break;
    }
    // The queue ran dry: a steady feed then wakes the thread a few hundred times a second rather than
    // once per datagram, at the price of a few milliseconds' delay.
    notifier_->setEnabled(false);
    rest_->start();
}

void UdpListener::EndRest()
{
    notifier_->setEnabled(true);
    // What arrived during the rest is served now rather than after another trip through the event loop,
    // so a steady feed wakes the thread once per rest instead of twice.
    bool readable = false;
    if (api_->PollReadable(socket_, readable) == 0 && readable)
        ReadPendingDatagrams();
}

bool UdpListener::DeliverOne()
{
    if (state_ != ListenerState::Listening)
        return false;
    // The edge between the event loop and everything a datagram sets off.
    try {
        int pending = 0;
        if (const int error = api_->TakePendingError(socket_, pending); error != 0) {
            ReportErrno(error);
            return false;
        }
        if (pending != 0) {
            ReportErrno(pending);
            return false;
        }
        const int failure = ReadOne();
        emit datagramRead(read_);
        if (failure != 0)
            ReportError(failure);
    } catch (const std::exception& error) {
        if (!exceptionHandler_)
            throw;
        exceptionHandler_(error);
    }
    // A handler may have closed the listener.
    return state_ == ListenerState::Listening;
}

int UdpListener::ReadOne()
{
    read_.bytes.clear();
    read_.received = false;
    read_.arrivalMicros = 0;
    Received received;
    if (const int error = api_->Receive(socket_, buffer_, BufferSize, received); error != 0) {
        read_.sender.clear();
        read_.kernelDrops = kernelDrops_;
        return WouldBlock(error) ? 0 : feed::WinsockCodeFromErrno(error);
    }
    // The count only grows; a datagram without one was queued before the first drop.
    if (received.drops)
        kernelDrops_ = std::max(kernelDrops_, *received.drops);
    read_.kernelDrops = kernelDrops_;
    if (received.length > BufferSize) {
        read_.sender.clear();
        return feed::WsaEMsgSize;
    }
    read_.bytes.assign(buffer_, received.length);
    read_.received = true;
    if (read_.sender.empty() || received.sender != sender_ || received.senderPort != senderPort_) {
        sender_ = received.sender;
        senderPort_ = received.senderPort;
        read_.sender = net::EndpointText(sender_, senderPort_);
    }
    read_.arrivalMicros = received.arrivalMicros ? *received.arrivalMicros : feed::NowUtcMicros();
    return 0;
}

void UdpListener::ReleaseSocket()
{
    rest_.reset();
    notifier_.reset();
    // The failure of the open is what matters to the operator; a failed close here would only hide it.
    static_cast<void>(api_->Close(socket_));
    socket_ = -1;
}

} // namespace udp
