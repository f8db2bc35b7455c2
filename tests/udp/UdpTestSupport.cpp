#include "tests/udp/UdpTestSupport.h"

#include "net/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <new>
#include <utility>

namespace udptest {

namespace {

// Takes both values in host byte order and converts them here, so callers pass plain numbers such
// as INADDR_ANY.
sockaddr_in AnyAddress(std::uint16_t port, std::uint32_t host)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host);
    return address;
}

int Domain(net::Family family)
{
    return family == net::Family::IPv4 ? AF_INET : AF_INET6;
}

// A bound socket, or -1 when the port could not be taken.
int BindUdp(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket < 0)
        return -1;
    const sockaddr_in address = AnyAddress(port, INADDR_ANY);
    // Port 0 lets the system choose. Address reuse is not asked for, so a port that another socket
    // holds makes this fail, and PortIsFree depends on that.
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

class FaultyApi final : public udp::SocketApi {
public:
    // The faults must not be null, as the overrides use them unchecked; Listener makes a FaultyApi
    // only when it has some.
    explicit FaultyApi(std::shared_ptr<Faults> faults)
        : faults_(std::move(faults)), real_(udp::MakePosixSocketApi())
    {
    }

    int Startup(udp::StartupInfo& info) override
    {
        if (const auto error = Injected(Call::Startup))
            return *error;
        return real_->Startup(info);
    }
    int OpenSocket(net::Family family, int& socket) override
    {
        if (const auto error = Injected(Call::OpenSocket))
            return *error;
        faults_->openedFamilies.push_back(family);
        return real_->OpenSocket(family, socket);
    }
    int SetNonBlocking(int socket) override
    {
        if (const auto error = Injected(Call::SetNonBlocking))
            return *error;
        return real_->SetNonBlocking(socket);
    }
    int EnableBroadcast(int socket) override
    {
        if (const auto error = Injected(Call::EnableBroadcast))
            return *error;
        return real_->EnableBroadcast(socket);
    }
    int SetReceiveBuffer(int socket, int bytes) override
    {
        if (const auto error = Injected(Call::SetReceiveBuffer))
            return *error;
        return real_->SetReceiveBuffer(socket, faults_->receiveBufferBytes.value_or(bytes));
    }
    int EnableArrivalTimes(int socket) override
    {
        if (const auto error = Injected(Call::EnableArrivalTimes))
            return *error;
        return real_->EnableArrivalTimes(socket);
    }
    int EnableDropCounts(int socket) override
    {
        if (const auto error = Injected(Call::EnableDropCounts))
            return *error;
        return real_->EnableDropCounts(socket);
    }
    int RestrictToJoinedGroups(int socket, net::Family family) override
    {
        if (const auto error = Injected(Call::RestrictToJoinedGroups))
            return *error;
        return real_->RestrictToJoinedGroups(socket, family);
    }
    int Bind(int socket, const net::Address& address, std::uint16_t port) override
    {
        if (const auto error = Injected(Call::Bind))
            return *error;
        faults_->boundPorts.push_back(port);
        faults_->boundAddresses.push_back(address);
        return faults_->bindRecordsOnly ? 0 : real_->Bind(socket, address, port);
    }
    int JoinGroup(int socket, const net::Group& group) override
    {
        if (const auto error = Injected(Call::JoinGroup))
            return *error;
        faults_->joinedGroups.push_back(group);
        return faults_->joinRecordsOnly ? 0 : real_->JoinGroup(socket, group);
    }
    int Receive(int socket, char* buffer, std::size_t capacity, udp::Received& received) override
    {
        if (const auto error = Injected(Call::Receive))
            return *error;
        return real_->Receive(socket, buffer, capacity, received);
    }
    int ReadQueueState(int socket, udp::QueueState& state) override
    {
        if (const auto error = Injected(Call::ReadQueueState))
            return *error;
        if (faults_->queueState) {
            state = *faults_->queueState;
            return 0;
        }
        return real_->ReadQueueState(socket, state);
    }
    int TakePendingError(int socket, int& error) override
    {
        if (const auto injected = Injected(Call::TakePendingError))
            return *injected;
        if (faults_->pendingError != 0) {
            error = std::exchange(faults_->pendingError, 0);
            return 0;
        }
        return real_->TakePendingError(socket, error);
    }
    int PollReadable(int socket, bool& readable) override { return real_->PollReadable(socket, readable); }
    int Close(int socket) override
    {
        if (const auto error = Injected(Call::Close))
            return *error;
        return real_->Close(socket);
    }
    int HostName(std::string& name) override
    {
        if (const auto error = Injected(Call::HostName))
            return *error;
        name = faults_->hostName;
        return 0;
    }
    std::optional<std::string> FirstIPv4Address(const std::string& host) override
    {
        faults_->AwaitRelease();
        if (Injected(Call::FirstIPv4Address))
            return std::nullopt;
        if (faults_->addressLookupFails || host != faults_->hostName)
            return std::nullopt;
        return faults_->hostAddress;
    }
    std::optional<std::uint16_t> UdpServicePort(const std::string& name) override
    {
        if (const auto it = faults_->services.find(name); it != faults_->services.end())
            return it->second;
        return real_->UdpServicePort(name);
    }

private:
    // Counts the call and hands out the error of a pending injected failure.
    std::optional<int> Injected(Call call)
    {
        const std::lock_guard lock(faults_->mutex);
        // Counted before any failure is chosen, so calls that fail or throw are in the count too.
        ++faults_->calls[call];
        // A pending throw comes before a pending error and leaves the error's own counts
        // untouched. A count of 2 throws on two calls, and the entry is then gone.
        if (const auto thrown = faults_->throws.find(call); thrown != faults_->throws.end()) {
            if (--thrown->second <= 0)
                faults_->throws.erase(thrown);
            throw std::bad_alloc();
        }
        const auto it = faults_->failures.find(call);
        if (it == faults_->failures.end())
            return std::nullopt;
        // With 1 pass and 2 failures, the first call goes through, the next two return the error,
        // and the entry is then removed, so later calls go through again.
        if (it->second.passes > 0) {
            --it->second.passes;
            return std::nullopt;
        }
        const int error = it->second.error;
        if (--it->second.remaining <= 0)
            faults_->failures.erase(it);
        return error;
    }

    std::shared_ptr<Faults> faults_;
    std::unique_ptr<udp::SocketApi> real_;
};

} // namespace

// Lets the system pick a port and then releases it, so the port is free for the caller to bind but
// not reserved. Gives 0 on failure.
std::uint16_t FreeUdpPort()
{
    const int socket = BindUdp(0);
    if (socket < 0)
        return 0;
    sockaddr_in address{};
    socklen_t size = sizeof address;
    const bool named = ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ::close(socket);
    return named ? ntohs(address.sin_port) : 0;
}

bool PortIsFree(std::uint16_t port)
{
    // Tries to take the port; the probe gives it back when the function returns.
    const PortHolder probe(port);
    return probe.Holds();
}

bool HasIPv6Loopback()
{
    const int socket = ::socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    if (socket < 0)
        return false;
    sockaddr_storage local;
    const socklen_t size = net::ToSocketAddress(Loopback(net::Family::IPv6), 0, local);
    // A system can offer IPv6 sockets and still have no ::1 set up, so only a successful bind
    // counts.
    const bool bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&local), size) == 0;
    ::close(socket);
    return bound;
}

net::Address Loopback(net::Family family)
{
    return AddressOf(family == net::Family::IPv4 ? "127.0.0.1" : "::1");
}

net::Address AddressOf(const std::string& text)
{
    // Text that is no address gives a default Address instead of an error, so a typing mistake in
    // a test shows up only later.
    return net::ParseAddress(text).value_or(net::Address());
}

Sender::Sender(net::Family family)
    : Sender(family == net::Family::IPv4 ? net::Address::AnyIPv4() : net::Address::AnyIPv6())
{
}

Sender::Sender(const net::Address& local)
    : family_(local.family), socket_(::socket(Domain(local.family), SOCK_DGRAM, IPPROTO_UDP))
{
    if (socket_ < 0)
        return;
    // A failure from here on leaves localPort_ at its initial value. The socket stays open until
    // the destructor closes it.
    sockaddr_storage address;
    socklen_t size = net::ToSocketAddress(local, 0, address);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), size) != 0)
        return;
    // getsockname reads this as the room available and writes back the length used, so it must be
    // the full size again.
    size = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        localPort_ =
            ntohs(family_ == net::Family::IPv4 ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                                               : reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

Sender::~Sender()
{
    if (socket_ >= 0)
        ::close(socket_);
}

// Sends to the IPv4 loopback address whatever family the socket has; an IPv6 sender needs SendTo.
bool Sender::Send(std::uint16_t port, std::string_view bytes)
{
    return SendTo(Loopback(net::Family::IPv4), port, bytes);
}

bool Sender::SendTo(const net::Address& to, std::uint16_t port, std::string_view bytes)
{
    sockaddr_storage target;
    const socklen_t size = net::ToSocketAddress(to, port, target);
    const ssize_t sent =
        ::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), size);
    // An empty datagram counts as sent, as 0 equals 0, while an error gives -1, which matches no
    // size.
    return sent == static_cast<ssize_t>(bytes.size());
}

bool Sender::SetMulticastInterface(std::uint32_t index)
{
    if (family_ == net::Family::IPv4) {
        // The addresses stay zero, so the interface is chosen by its index. IPv6 takes the bare
        // index instead.
        ip_mreqn request{};
        request.imr_ifindex = static_cast<int>(index);
        return ::setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) == 0;
    }
    const unsigned value = index;
    return ::setsockopt(socket_, IPPROTO_IPV6, IPV6_MULTICAST_IF, &value, sizeof value) == 0;
}

PortHolder::PortHolder(std::uint16_t port) : socket_(BindUdp(port)) {}

PortHolder::~PortHolder()
{
    if (socket_ >= 0)
        ::close(socket_);
}

// The listener is also the context object, so the connections end with it. The handlers use this
// Recorder, which must outlive the listener or be detached first.
void Recorder::Attach(udp::UdpListener& listener)
{
    QObject::connect(&listener, &udp::UdpListener::datagramRead, &listener,
                     [this](const udp::Datagram& read) {
                         reads.push_back(read);
                         datagrams.push_back(read.bytes);
                     });
    QObject::connect(&listener, &udp::UdpListener::errorOccurred, &listener,
                     [this](int code, const std::string& text) {
                         errors.push_back({code, text});
                     });
}

void Recorder::Detach(udp::UdpListener& listener)
{
    QObject::disconnect(&listener, &udp::UdpListener::datagramRead, &listener, nullptr);
    QObject::disconnect(&listener, &udp::UdpListener::errorOccurred, &listener, nullptr);
}

void Faults::Fail(Call call, int error, int times, int passes)
{
    const std::lock_guard lock(mutex);
    // Replaces a failure still pending for the same call instead of adding to it.
    failures[call] = {error, times, passes};
}

void Faults::Throw(Call call, int times)
{
    const std::lock_guard lock(mutex);
    throws[call] = times;
}

int Faults::Count(Call call) const
{
    const std::lock_guard lock(mutex);
    // find, unlike operator[], adds no entry for a call that was never made.
    const auto it = calls.find(call);
    return it == calls.end() ? 0 : it->second;
}

void Faults::HoldLookups()
{
    const std::lock_guard lock(mutex);
    holding_ = true;
}

void Faults::ReleaseLookups()
{
    {
        // The lock ends before the notification, so woken lookups can take the mutex at once.
        const std::lock_guard lock(mutex);
        holding_ = false;
    }
    released_.notify_all();
}

// Lets a test make sure that a lookup has really reached the hold before it goes on.
int Faults::HeldLookups() const
{
    const std::lock_guard lock(mutex);
    return held_;
}

void Faults::AwaitRelease()
{
    std::unique_lock lock(mutex);
    ++held_;
    // Waiting gives up the mutex, so ReleaseLookups and HeldLookups can run meanwhile. Without a
    // hold the condition is already true and the lookup passes straight through.
    released_.wait(lock, [this] { return !holding_; });
    --held_;
}

std::unique_ptr<udp::SocketApi> MakeFaultyApi(std::shared_ptr<Faults> faults)
{
    return std::make_unique<FaultyApi>(std::move(faults));
}

// The server's initializer reads `faults`, so that member must be declared before `server`. The
// recorder is attached before any Open, so it misses no signal from it.
Listener::Listener(std::shared_ptr<Faults> injected)
    : faults(std::move(injected)),
      server(std::make_unique<udp::UdpListener>(faults ? MakeFaultyApi(faults) : udp::MakePosixSocketApi()))
{
    recorder.Attach(*server);
}

udp::ListenerState Listener::Open()
{
    return Open(std::to_string(port));
}

udp::ListenerState Listener::Open(const std::string& portText)
{
    opened = server->Open(portText);
    // An error returned by Open goes into the same list as those signalled later, so a test finds
    // both in one place.
    if (opened.outcome == udp::OpenResult::Outcome::Failed)
        recorder.errors.push_back({opened.error, opened.message});
    return server->State();
}

udp::LocalHost LookUpLocalHost(const udp::UdpListener& listener, udp::HostQuery query)
{
    const std::unique_ptr<udp::HostLookup> lookup = listener.MakeHostLookup();
    const udp::HostTicket ticket = lookup->Ask(query);
    while (!lookup->Wait(ticket, std::chrono::seconds(1))) {
    }
    return lookup->Answer(ticket);
}

} // namespace udptest
