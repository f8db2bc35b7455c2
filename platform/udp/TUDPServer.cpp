#include "platform/udp/TUDPServer.h"

#include "core/FeedRecordLines.h"
#include "core/WinsockErrors.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <utility>

namespace udp {

namespace {

// A large queue rides out bursts that arrive while the UI thread is busy; the system may grant less.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

// Bounds the work of a close under a flood; the close itself drops whatever is still queued.
constexpr int kMaxDrainReads = 1'000'000;

// How long one wakeup may go on handling datagrams, and how long the notifier rests once the queue is
// empty.
constexpr std::chrono::milliseconds kDrainSlice(4);
constexpr std::chrono::milliseconds kRearmDelay(20);

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

TUDPServer::TUDPServer(std::unique_ptr<SocketApi> api) : api_(std::move(api))
{
    StartupInfo info;
    if (const int error = api_->Startup(info); error != 0) {
        ReportErrno(error);
        return;
    }
    info_ = std::move(info);
    state_ = TSocketState::Closed;
}

TUDPServer::~TUDPServer()
{
    CloseListener();
    if (socket_ >= 0) {
        rearm_.reset();
        notifier_.reset();
        if (const int error = api_->Close(socket_); error != 0)
            ReportErrno(error);
        socket_ = -1;
    }
}

std::string TUDPServer::LocalHostName()
{
    if (state_ == TSocketState::NotStarted) {
        ReportError(core::WsaNotInitialised);
        return {};
    }
    std::string name;
    if (const int error = api_->HostName(name); error != 0) {
        ReportErrno(error);
        return {};
    }
    return name;
}

std::string TUDPServer::LocalHostAddress()
{
    const std::string name = LocalHostName();
    if (name.empty())
        return {};
    return api_->FirstIPv4Address(name).value_or(std::string());
}

void TUDPServer::OpenListener()
{
    if (state_ != TSocketState::Closed)
        return;
    const std::uint16_t port = ResolvePort();
    const Address address = ListenAddress();
    // One socket hears one family.
    for (const Group& group : groups_) {
        if (group.address.family != address.family) {
            ReportErrno(EAFNOSUPPORT);
            return;
        }
    }

    if (const int error = api_->OpenSocket(address.family, socket_); error != 0) {
        socket_ = -1;
        ReportErrno(error);
        return;
    }
    if (const int error = PrepareSocket(address, port); error != 0) {
        // Released before the report, so a handler that retries finds the component closed and clean.
        ReleaseSocket();
        ReportErrno(error);
        return;
    }
    kernelDrops_ = 0;
    listeningAddress_ = bindAddress_ ? AddressText(address) : std::string();
    state_ = TSocketState::Listening;
}

void TUDPServer::CloseListener()
{
    if (state_ != TSocketState::Listening)
        return;
    // The notifier goes first: it must never watch a descriptor that is closed or reused.
    rearm_.reset();
    notifier_.reset();
    if (const int error = DrainQueue(); error != 0) {
        ReportErrno(error);
        return;
    }
    if (const int error = api_->Close(socket_); error != 0) {
        ReportErrno(error);
        return;
    }
    socket_ = -1;
    listeningAddress_.clear();
    state_ = TSocketState::Closed;
}

Datagram TUDPServer::ReadDatagram(int socket)
{
    Received received;
    if (const int error = api_->Receive(socket, buffer_, BufferSize, received); error != 0) {
        if (!WouldBlock(error))
            ReportErrno(error);
        return {};
    }
    // The count only grows; a datagram without one was queued before the first drop.
    if (received.drops)
        kernelDrops_ = *received.drops;
    if (received.length > BufferSize) {
        ReportError(core::WsaEMsgSize);
        return {};
    }
    Datagram datagram;
    datagram.bytes.assign(buffer_, received.length);
    datagram.received = true;
    if (senderText_.empty() || received.sender != sender_ || received.senderPort != senderPort_) {
        sender_ = received.sender;
        senderPort_ = received.senderPort;
        senderText_ = EndpointText(sender_, senderPort_);
    }
    datagram.sender = senderText_;
    datagram.arrivalMicros = received.arrivalMicros ? *received.arrivalMicros : core::NowUtcMicros();
    return datagram;
}

void TUDPServer::ReportError(int code)
{
    if (OnError)
        OnError(*this, code, std::string(core::WinsockErrorText(code)));
}

void TUDPServer::ReportErrno(int error)
{
    ReportError(core::WinsockCodeFromErrno(error));
}

std::uint16_t TUDPServer::ResolvePort() const
{
    if (const auto service = api_->UdpServicePort(port_))
        return *service;
    const auto value = core::ParsePortInteger(port_);
    if (!value)
        throw core::EConvertError(port_);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value) & 0xFFFFu);
}

Address TUDPServer::ListenAddress() const
{
    if (bindAddress_)
        return *bindAddress_;
    if (!groups_.empty() && groups_.front().address.family == Family::IPv6)
        return Address::AnyIPv6();
    return Address::AnyIPv4();
}

int TUDPServer::PrepareSocket(const Address& address, std::uint16_t port)
{
    if (const int error = api_->SetNonBlocking(socket_); error != 0)
        return error;
    notifier_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    rearm_ = std::make_unique<QTimer>();
    rearm_->setSingleShot(true);
    rearm_->setInterval(kRearmDelay);
    QObject::connect(rearm_.get(), &QTimer::timeout, notifier_.get(), [this] { EndRest(); });
    // The notifier as context: the connection dies with it, so a closed listener hears nothing.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { HandleReadNotification(); });
    // IPv6 has no broadcast.
    if (address.family == Family::IPv4) {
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
    for (const Group& group : groups_) {
        if (const int error = api_->JoinGroup(socket_, group); error != 0)
            return error;
    }
    return 0;
}

int TUDPServer::DrainQueue()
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

void TUDPServer::HandleReadNotification()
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
    rearm_->start();
}

void TUDPServer::EndRest()
{
    notifier_->setEnabled(true);
    // What arrived during the rest is served now rather than after another trip through the event loop,
    // so a steady feed wakes the thread once per rest instead of twice.
    bool readable = false;
    if (api_->PollReadable(socket_, readable) == 0 && readable)
        HandleReadNotification();
}

bool TUDPServer::DeliverOne()
{
    if (state_ != TSocketState::Listening)
        return false;
    int pending = 0;
    if (const int error = api_->TakePendingError(socket_, pending); error != 0) {
        ReportErrno(error);
        return false;
    }
    if (pending != 0) {
        ReportErrno(pending);
        return false;
    }
    if (OnData)
        OnData(*this, socket_);
    else
        // The notifier is level-triggered: without a reader the same datagram would wake us forever.
        static_cast<void>(ReadDatagram(socket_));
    // A handler may have closed the listener.
    return state_ == TSocketState::Listening;
}

void TUDPServer::ReleaseSocket()
{
    rearm_.reset();
    notifier_.reset();
    // The failure of the open is what matters to the operator; a failed close here would only hide it.
    static_cast<void>(api_->Close(socket_));
    socket_ = -1;
}

} // namespace udp
