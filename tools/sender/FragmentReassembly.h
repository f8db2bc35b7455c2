#pragma once

// Puts the fragments of datagrams that the IP layer split back together, in bounded memory: only so many
// datagrams wait at once, and one waits only so long, by capture time, for its missing fragments.

#include "tools/sender/PacketLayers.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>

namespace sender {

struct ReassemblyLimits {
    /// Datagrams waiting for fragments at once; one more gives up on the oldest.
    std::size_t datagrams = 64;
    /// How long after its first fragment came a datagram may still be completed; Linux's own default.
    std::int64_t timeoutMicros = 30'000'000;
};

/// The datagrams given up on, each counted once.
struct ReassemblyLosses {
    std::uint64_t truncated = 0;  ///< the snap length cut one of its fragments
    std::uint64_t malformed = 0;  ///< fragments that overlap with other bytes or do not fit together
    std::uint64_t incomplete = 0; ///< fragments that never came, came too late or were crowded out
};

/// A datagram whose fragments are all in.
struct Reassembled {
    /// Its fragmentable part, for ParseReassembled.
    std::string whole;
    /// Those of its first fragment, for UnfragmentedFrame.
    std::string headers;
    std::size_t ipAt = 0;
    std::size_t nextHeaderAt = 0;
};

class FragmentReassembly {
public:
    explicit FragmentReassembly(ReassemblyLimits limits = {});

    /// Takes one fragment captured at `timeMicros`; the datagram, once its fragments are all in.
    std::optional<Reassembled> Add(const Fragment& fragment, std::int64_t timeMicros);
    /// Gives up on every datagram still waiting, as at the end of a capture.
    void GiveUpWaiting();

    const ReassemblyLosses& Losses() const { return losses_; }
    std::size_t Waiting() const { return pending_.size(); }

private:
    enum class Fault { None, Truncated, Malformed };

    struct Pending {
        FragmentKey key;
        std::int64_t firstSeen = 0;
        /// The pieces by offset; none overlaps another.
        std::map<std::uint32_t, std::string> pieces;
        std::size_t held = 0;
        std::optional<std::uint32_t> length; ///< known once the last fragment came
        /// The first fragment's headers, once it came.
        std::string headers;
        std::size_t ipAt = 0;
        std::size_t nextHeaderAt = 0;
        /// Once spoilt, the datagram's other fragments are only swallowed, so it counts once.
        Fault fault = Fault::None;
    };

    void ExpireBefore(std::int64_t timeMicros);
    void GiveUp(const Pending& pending);
    /// False when the fragment overlaps one already held with other bytes, or the datagram's end.
    static bool Insert(Pending& pending, const Fragment& fragment);

    ReassemblyLimits limits_;
    /// Oldest first.
    std::list<Pending> pending_;
    ReassemblyLosses losses_;
};

} // namespace sender
