#include "platform/udp/HostLookup.h"

#include "core/WinsockErrors.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace udp {

// What the asking thread and the lookup share; it outlives the lookup while a resolver hangs.
struct HostLookup::Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    LocalHost host;
    std::exception_ptr failure;
    /// Null once the lookup is gone: nobody is told any more.
    HostLookup* owner = nullptr;
};

namespace {

// The local host's name, or the Windows Sockets code of the failure.
int AskName(SocketApi& api, std::string& name)
{
    if (const int error = api.HostName(name); error != 0) {
        name.clear();
        return core::WinsockCodeFromErrno(error);
    }
    return 0;
}

LocalHost Ask(SocketApi& api, HostQuery query)
{
    LocalHost host;
    if (query == HostQuery::NameAndAddress)
        host.nameError = AskName(api, host.name);
    std::string name;
    host.addressError = AskName(api, name);
    if (!name.empty())
        host.address = api.FirstIPv4Address(name).value_or(std::string());
    return host;
}

} // namespace

HostLookup::HostLookup(std::shared_ptr<SocketApi> api, bool started, HostQuery query, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
    if (!started) {
        if (query == HostQuery::NameAndAddress)
            shared_->host.nameError = core::WsaNotInitialised;
        shared_->host.addressError = core::WsaNotInitialised;
        shared_->answered = true;
        return;
    }
    thread_ = std::thread([shared = shared_, api = std::move(api), query] {
        LocalHost host;
        std::exception_ptr failure;
        try {
            host = Ask(*api, query);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(shared->mutex);
        shared->host = std::move(host);
        shared->failure = failure;
        shared->answered = true;
        shared->done.notify_all();
        // Posted under the lock: the owner cannot go meanwhile, and once it has gone its posted events go
        // with it.
        if (HostLookup* owner = shared->owner)
            QMetaObject::invokeMethod(
                owner, [owner] { emit owner->answered(); }, Qt::QueuedConnection);
    });
}

HostLookup::~HostLookup()
{
    bool answered = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->owner = nullptr;
        answered = shared_->answered;
    }
    if (!thread_.joinable())
        return;
    // An answered thread is at its end; one that still waits for a resolver is left to it.
    if (answered)
        thread_.join();
    else
        thread_.detach();
}

bool HostLookup::Wait(std::chrono::milliseconds patience)
{
    std::unique_lock lock(shared_->mutex);
    return shared_->done.wait_for(lock, patience, [this] { return shared_->answered; });
}

LocalHost HostLookup::Answer() const
{
    const std::lock_guard lock(shared_->mutex);
    if (shared_->failure)
        std::rethrow_exception(shared_->failure);
    return shared_->host;
}

} // namespace udp
