#pragma once

// The local host's name and first IPv4 address as the socket layer gives them, asked on a thread that the
// lookup owns, one question at a time. Whoever asks waits only as long as it chooses to; a question asked
// while another is in flight shares that one's answer where the answer tells what it asks, so a resolver
// that hangs holds at most one question. The lookup waits for that question when it goes.

#include "platform/udp/SocketApi.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace udp {

/// What a lookup found: each value empty after a failure.
struct LocalHost {
    std::string name;
    std::string address;
    /// The Windows Sockets codes of the name queries that failed, 0 for none: the name's own, and the one
    /// the address is looked up by (the lookup of the address itself fails silently).
    int nameError = 0;
    int addressError = 0;
};

enum class HostQuery {
    NameAndAddress, ///< the name, then the address, each with a name query of its own
    Address,        ///< the address alone
};

/// The answer a question waits for: answers are numbered in the order the questions were asked.
struct HostTicket {
    std::uint64_t number = 0;
    HostQuery query = HostQuery::Address;
};

class HostLookup : public QObject {
    Q_OBJECT

public:
    /// Asks `api`. Where the socket layer never started (`started` false) every name query fails at once
    /// with "Winsock not initialized", and nothing is asked.
    HostLookup(std::shared_ptr<SocketApi> api, bool started, QObject* parent = nullptr);
    /// Waits for the question in flight, for as long as the resolver holds it; one still to be asked is
    /// dropped.
    ~HostLookup() override;
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    /// Asks `query`, or joins the question in flight, or the one waiting for it, whose answer tells it too.
    HostTicket Ask(HostQuery query);
    /// Waits at most `patience` for `ticket`'s answer; false when it has not come, and `answered` then
    /// tells when it does.
    bool Wait(const HostTicket& ticket, std::chrono::milliseconds patience);
    bool Answered(const HostTicket& ticket) const;
    /// `ticket`'s answer once it has come, or a later one that tells the same; rethrows what the socket
    /// layer threw.
    LocalHost Answer(const HostTicket& ticket) const;

signals:
    /// An answer is in; posted from the lookup's thread to the thread this object lives in.
    void answered();

private:
    struct Question {
        std::uint64_t number = 0;
        HostQuery query = HostQuery::Address;
    };
    struct Reply {
        std::uint64_t number = 0;
        LocalHost host;
        std::exception_ptr failure;
    };

    void Serve();
    void Keep(HostQuery query, Reply reply);
    /// The latest reply that tells what `query` asks; the caller holds the lock.
    const Reply& LatestFor(HostQuery query) const;

    std::shared_ptr<SocketApi> api_;
    bool started_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t asked_ = 0;
    std::optional<Question> inFlight_;
    std::optional<Question> waiting_;
    // Every answer tells the address; only the full question's tells the name.
    Reply latestAddress_;
    Reply latestFull_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace udp
