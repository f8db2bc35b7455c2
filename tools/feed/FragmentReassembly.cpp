#include "tools/feed/FragmentReassembly.h"

#include <algorithm>

namespace feed {

namespace {

// The fragmentable part of a datagram ends within 65535 bytes: IP's length fields reach no further.
constexpr std::uint32_t kLargestEnd = 65535;

} // namespace

FragmentReassembly::FragmentReassembly(ReassemblyLimits limits) : limits_(limits) {}

std::optional<std::string> FragmentReassembly::Add(const Fragment& fragment, std::int64_t timeMicros)
{
    ExpireBefore(timeMicros);
    auto found = std::find_if(pending_.begin(), pending_.end(),
                              [&fragment](const Pending& pending) { return pending.key == fragment.key; });
    if (found == pending_.end()) {
        if (pending_.size() >= std::max<std::size_t>(limits_.datagrams, 1)) {
            if (!pending_.front().spoilt)
                ++incomplete_;
            pending_.pop_front();
        }
        pending_.push_back({fragment.key, timeMicros, {}, 0, std::nullopt, false});
        found = std::prev(pending_.end());
    }
    Pending& pending = *found;
    if (pending.spoilt)
        return std::nullopt;
    if (fragment.truncated) {
        Spoil(pending, truncated_);
        return std::nullopt;
    }
    if (!Insert(pending, fragment)) {
        Spoil(pending, malformed_);
        return std::nullopt;
    }
    if (!pending.length || pending.held != *pending.length)
        return std::nullopt;

    // Nothing overlaps and nothing lies beyond the end, so as many bytes as the length leave no gap.
    std::string whole;
    whole.reserve(pending.held);
    for (const auto& [offset, bytes] : pending.pieces)
        whole += bytes;
    pending_.erase(found);
    return whole;
}

void FragmentReassembly::GiveUpWaiting()
{
    for (const Pending& pending : pending_)
        if (!pending.spoilt)
            ++incomplete_;
    pending_.clear();
}

void FragmentReassembly::ExpireBefore(std::int64_t timeMicros)
{
    // A capture's times may step back (files merged, the clock set back): then nothing expires early.
    while (!pending_.empty() && timeMicros - pending_.front().firstSeen > limits_.timeoutMicros) {
        if (!pending_.front().spoilt)
            ++incomplete_;
        pending_.pop_front();
    }
}

void FragmentReassembly::Spoil(Pending& pending, std::uint64_t& count)
{
    ++count;
    pending.spoilt = true;
    pending.pieces.clear();
    pending.held = 0;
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
    if (pending.length &&
        (end > *pending.length ||
         (!pending.pieces.empty() &&
          pending.pieces.rbegin()->first + pending.pieces.rbegin()->second.size() > *pending.length)))
        return false;

    auto next = pending.pieces.lower_bound(fragment.offset);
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

} // namespace feed
