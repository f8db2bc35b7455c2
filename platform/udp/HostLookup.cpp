#include "platform/udp/HostLookup.h"

#include "feed/WinsockErrors.h"

#include <utility>

namespace udp {

namespace {

// The local host's name, or the Windows Sockets code of the failure.
int AskName(SocketApi& api, std::string& name)
{
    if (const int error = api.HostName(name); error != 0) {
        name.clear();
        return feed::WinsockCodeFromErrno(error);
    }
    return 0;
}

LocalHost AskApi(SocketApi& api, HostQuery query)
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

LocalHost NotStarted(HostQuery query)
{
    LocalHost host;
    if (query == HostQuery::NameAndAddress)
        host.nameError = feed::WsaNotInitialised;
    host.addressError = feed::WsaNotInitialised;
    return host;
}

// Whether the answer to `asked` tells what `wanted` asks.
bool Tells(HostQuery asked, HostQuery wanted)
{
    return asked == HostQuery::NameAndAddress || wanted == HostQuery::Address;
}

} // namespace

HostLookup::HostLookup(std::shared_ptr<SocketApi> api, bool started, QObject* parent)
    : QObject(parent), api_(std::move(api)), started_(started)
{
}

HostLookup::~HostLookup()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

HostTicket HostLookup::Ask(HostQuery query)
{
    const std::lock_guard lock(mutex_);
    if (!started_) {
        Keep(query, {++asked_, NotStarted(query), {}});
        return {asked_, query};
    }
    if (inFlight_ && Tells(inFlight_->query, query))
        return {inFlight_->number, query};
    if (waiting_) {
        if (query == HostQuery::NameAndAddress)
            waiting_->query = query;
        return {waiting_->number, query};
    }
    const Question question{++asked_, query};
    (inFlight_ ? waiting_ : inFlight_) = question;
    // Made at the first question: a lookup that is never asked costs no thread.
    if (!thread_.joinable())
        thread_ = std::thread(&HostLookup::Serve, this);
    changed_.notify_all();
    return {question.number, query};
}

bool HostLookup::Wait(const HostTicket& ticket, std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience,
                             [this, &ticket] { return LatestFor(ticket.query).number >= ticket.number; });
}

bool HostLookup::Answered(const HostTicket& ticket) const
{
    const std::lock_guard lock(mutex_);
    return LatestFor(ticket.query).number >= ticket.number;
}

LocalHost HostLookup::Answer(const HostTicket& ticket) const
{
    const std::lock_guard lock(mutex_);
    const Reply& reply = LatestFor(ticket.query);
    if (reply.failure)
        std::rethrow_exception(reply.failure);
    return reply.host;
}

void HostLookup::Serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || inFlight_; });
        if (stopping_)
            return;
        const Question question = *inFlight_;
        lock.unlock();
        Reply reply{question.number, {}, {}};
        try {
            reply.host = AskApi(*api_, question.query);
        } catch (...) {
            reply.failure = std::current_exception();
        }
        lock.lock();
        Keep(question.query, std::move(reply));
        inFlight_ = std::exchange(waiting_, std::nullopt);
        changed_.notify_all();
        QMetaObject::invokeMethod(
            this, [this] { emit answered(); }, Qt::QueuedConnection);
    }
}

void HostLookup::Keep(HostQuery query, Reply reply)
{
    if (query == HostQuery::NameAndAddress)
        latestFull_ = reply;
    latestAddress_ = std::move(reply);
}

const HostLookup::Reply& HostLookup::LatestFor(HostQuery query) const
{
    return query == HostQuery::NameAndAddress ? latestFull_ : latestAddress_;
}

} // namespace udp
