#pragma once

// Puts the fragments of datagrams that the IP layer split back together, in bounded memory: only so many
// datagrams wait at once, and one waits only so long, by capture time, for its missing fragments.

#include "tools/feed/PacketLayers.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>

namespace feed {

struct ReassemblyLimits {
    /// Datagrams waiting for fragments at once; one more gives up on the oldest.
    std::size_t datagrams = 64;
    /// How long after its first fragment a datagram may still be completed; Linux's own default.
    std::int64_t timeoutMicros = 30'000'000;
};

class FragmentReassembly {
public:
    explicit FragmentReassembly(ReassemblyLimits limits = {});

    /// Takes one fragment captured at `timeMicros`; once the fragments of its datagram are all in, the
    /// datagram's fragmentable part, whole (for ParseReassembled).
    std::optional<std::string> Add(const Fragment& fragment, std::int64_t timeMicros);
    /// Gives up on every datagram still waiting, as at the end of a capture.
    void GiveUpWaiting();

    /// Datagrams given up for fragments that never came (or not in time, or crowded out).
    std::uint64_t Incomplete() const { return incomplete_; }
    /// Datagrams one of whose fragments the snap length cut.
    std::uint64_t Truncated() const { return truncated_; }
    /// Datagrams whose fragments overlap or do not fit together.
    std::uint64_t Malformed() const { return malformed_; }
    std::size_t Waiting() const { return pending_.size(); }

private:
    struct Pending {
        FragmentKey key;
        std::int64_t firstSeen = 0;
        /// The pieces by offset; none overlaps another.
        std::map<std::uint32_t, std::string> pieces;
        std::size_t held = 0;
        std::optional<std::uint32_t> length; ///< known once the last fragment came
        /// Spoilt: the rest of its fragments are only swallowed, so the datagram counts once.
        bool spoilt = false;
    };

    void ExpireBefore(std::int64_t timeMicros);
    void Spoil(Pending& pending, std::uint64_t& count);
    /// False when the fragment overlaps one already held with other bytes, or the datagram's end.
    bool Insert(Pending& pending, const Fragment& fragment);

    ReassemblyLimits limits_;
    /// Oldest first.
    std::list<Pending> pending_;
    std::uint64_t incomplete_ = 0;
    std::uint64_t truncated_ = 0;
    std::uint64_t malformed_ = 0;
};

} // namespace feed
