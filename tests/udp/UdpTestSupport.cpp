#include "tests/udp/UdpTestSupport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <new>
#include <utility>

namespace udptest {

namespace {

sockaddr_in AnyAddress(std::uint16_t port, std::uint32_t host)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host);
    return address;
}

// A bound socket, or -1 when the port could not be taken.
int BindUdp(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket < 0)
        return -1;
    const sockaddr_in address = AnyAddress(port, INADDR_ANY);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

class FaultyApi final : public udp::SocketApi {
public:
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
    int OpenSocket(int& socket) override
    {
        if (const auto error = Injected(Call::OpenSocket))
            return *error;
        return real_->OpenSocket(socket);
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
        return real_->SetReceiveBuffer(socket, bytes);
    }
    int Bind(int socket, std::uint16_t port) override
    {
        if (const auto error = Injected(Call::Bind))
            return *error;
        faults_->boundPorts.push_back(port);
        return faults_->bindRecordsOnly ? 0 : real_->Bind(socket, port);
    }
    int Receive(int socket, char* buffer, std::size_t capacity, udp::Received& received) override
    {
        if (const auto error = Injected(Call::Receive))
            return *error;
        return real_->Receive(socket, buffer, capacity, received);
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
        return real_->HostName(name);
    }
    std::optional<std::string> FirstIPv4Address(const std::string& host) override
    {
        if (faults_->addressLookupFails)
            return std::nullopt;
        return real_->FirstIPv4Address(host);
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
        ++faults_->calls[call];
        if (const auto thrown = faults_->throws.find(call); thrown != faults_->throws.end()) {
            if (--thrown->second <= 0)
                faults_->throws.erase(thrown);
            throw std::bad_alloc();
        }
        const auto it = faults_->failures.find(call);
        if (it == faults_->failures.end())
            return std::nullopt;
        const int error = it->second.error;
        if (--it->second.remaining <= 0)
            faults_->failures.erase(it);
        return error;
    }

    std::shared_ptr<Faults> faults_;
    std::unique_ptr<udp::SocketApi> real_;
};

} // namespace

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

std::string ResolvedHostAddress()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return text;
}

bool PortIsFree(std::uint16_t port)
{
    const PortHolder probe(port);
    return probe.Holds();
}

Sender::Sender() : socket_(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {}

Sender::~Sender()
{
    if (socket_ >= 0)
        ::close(socket_);
}

bool Sender::Send(std::uint16_t port, std::string_view bytes)
{
    const sockaddr_in target = AnyAddress(port, INADDR_LOOPBACK);
    const ssize_t sent = ::sendto(socket_, bytes.data(), bytes.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    return sent == static_cast<ssize_t>(bytes.size());
}

PortHolder::PortHolder(std::uint16_t port) : socket_(BindUdp(port)) {}

PortHolder::~PortHolder()
{
    if (socket_ >= 0)
        ::close(socket_);
}

void Recorder::Attach(udp::TUDPServer& server)
{
    server.OnData = [this](udp::TUDPServer& sender, int socket) {
        datagrams.push_back(sender.ReadDatagram(socket));
    };
    server.OnError = [this](udp::TUDPServer&, int code, const std::string& text) {
        errors.push_back({code, text});
    };
}

int Faults::Count(Call call) const
{
    const auto it = calls.find(call);
    return it == calls.end() ? 0 : it->second;
}

std::unique_ptr<udp::SocketApi> MakeFaultyApi(std::shared_ptr<Faults> faults)
{
    return std::make_unique<FaultyApi>(std::move(faults));
}

Listener::Listener(std::shared_ptr<Faults> injected)
    : faults(std::move(injected)),
      server(std::make_unique<udp::TUDPServer>(faults ? MakeFaultyApi(faults) : udp::MakePosixSocketApi()))
{
    recorder.Attach(*server);
}

udp::TSocketState Listener::Open()
{
    return Open(std::to_string(port));
}

udp::TSocketState Listener::Open(const std::string& portText)
{
    server->SetPort(portText);
    server->OpenListener();
    return server->State();
}

} // namespace udptest
