#pragma once

// The local host's name and first IPv4 address as the socket layer gives them, asked on a thread of the
// lookup's own: a resolver that hangs holds up neither the thread that asked nor the lookup's owner when
// it goes, which leaves the question behind rather than wait for its answer.

#include "platform/udp/SocketApi.h"

#include <QObject>

#include <chrono>
#include <memory>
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

class HostLookup : public QObject {
    Q_OBJECT

public:
    /// Starts asking `api`. Where the socket layer never started (`started` false) every name query fails
    /// at once with "Winsock not initialized", and nothing is asked.
    HostLookup(std::shared_ptr<SocketApi> api, bool started, HostQuery query, QObject* parent = nullptr);
    /// Never waits for the answer.
    ~HostLookup() override;
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    /// Waits at most `patience` for the answer; false when it has not come, and `answered` then tells
    /// when it does.
    bool Wait(std::chrono::milliseconds patience);
    /// The answer, once Wait said it is in or `answered` came; rethrows what the socket layer threw.
    LocalHost Answer() const;

signals:
    /// The answer is in; posted to the lookup's thread from the one that asked.
    void answered();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace udp
