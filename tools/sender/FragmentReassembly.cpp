#include "tools/sender/FragmentReassembly.h"

#include <algorithm>

namespace sender {

namespace {

// The fragmentable part of a datagram ends within 65535 bytes: IP's length fields reach no further.
constexpr std::uint64_t kLargestEnd = 65535;

} // namespace

FragmentReassembly::FragmentReassembly(ReassemblyLimits limits) : limits_(limits) {}

std::optional<Reassembled> FragmentReassembly::Add(const Fragment& fragment, std::int64_t timeMicros)
{
    ExpireBefore(timeMicros);
    auto found = std::find_if(pending_.begin(), pending_.end(),
                              [&fragment](const Pending& pending) { return pending.key == fragment.key; });
    if (found == pending_.end()) {
        if (pending_.size() >= std::max<std::size_t>(limits_.datagrams, 1)) {
            GiveUp(pending_.front());
            pending_.pop_front();
        }
        pending_.push_back({});
        found = std::prev(pending_.end());
        found->key = fragment.key;
        found->firstSeen = timeMicros;
    }
    Pending& pending = *found;
    if (pending.fault != Fault::None)
        return std::nullopt;
    if (fragment.truncated || !Insert(pending, fragment)) {
        pending.fault = fragment.truncated ? Fault::Truncated : Fault::Malformed;
        pending.pieces.clear();
        pending.held = 0;
        return std::nullopt;
    }
    if (fragment.offset == 0) {
        pending.headers = fragment.headers.bytes;
        pending.ipAt = fragment.headers.ipAt;
        pending.nextHeaderAt = fragment.headers.nextHeaderAt;
    }
    if (!pending.length || pending.held != *pending.length)
        return std::nullopt;

    // Nothing overlaps and nothing lies beyond the end, so as many bytes as the length leave no gap, and
    // the first fragment is in.
    Reassembled datagram{{}, std::move(pending.headers), pending.ipAt, pending.nextHeaderAt};
    datagram.whole.reserve(pending.held);
    for (const auto& [offset, bytes] : pending.pieces)
        datagram.whole += bytes;
    pending_.erase(found);
    return datagram;
}

void FragmentReassembly::GiveUpWaiting()
{
    for (const Pending& pending : pending_)
        GiveUp(pending);
    pending_.clear();
}

void FragmentReassembly::ExpireBefore(std::int64_t timeMicros)
{
    // A capture's times may step back (files merged, the clock set back): then nothing expires early.
    while (!pending_.empty() && timeMicros - pending_.front().firstSeen > limits_.timeoutMicros) {
        GiveUp(pending_.front());
        pending_.pop_front();
    }
}

void FragmentReassembly::GiveUp(const Pending& pending)
{
    if (pending.fault == Fault::Truncated)
        ++losses_.truncated;
    else if (pending.fault == Fault::Malformed)
        ++losses_.malformed;
    else
        ++losses_.incomplete;
}

bool FragmentReassembly::Insert(Pending& pending, const Fragment& fragment)
{
    const std::uint64_t end = std::uint64_t(fragment.offset) + fragment.bytes.size();
    // All but the last fragment carry whole 8-byte units, or the next offset could not follow on.
    if (end > kLargestEnd || (fragment.more && fragment.bytes.size() % 8 != 0))
        return false;
    if (!fragment.more) {
        if (pending.length && *pending.length != end)
            return false;
        pending.length = static_cast<std::uint32_t>(end);
    }
    if (pending.length) {
        const auto last = pending.pieces.rbegin();
        if (end > *pending.length ||
            (last != pending.pieces.rend() && last->first + last->second.size() > *pending.length))
            return false;
    }

    const auto next = pending.pieces.lower_bound(fragment.offset);
    if (next != pending.pieces.end() && next->first == fragment.offset && next->second == fragment.bytes)
        return true; // the same fragment captured twice
    if (next != pending.pieces.end() && next->first < end)
        return false;
    if (next != pending.pieces.begin()) {
        const auto before = std::prev(next);
        if (before->first + before->second.size() > fragment.offset)
            return false;
    }
    pending.pieces.emplace_hint(next, fragment.offset, std::string(fragment.bytes));
    pending.held += fragment.bytes.size();
    return true;
}

} // namespace sender
