#pragma once

// The UDP datagrams in a capture's frames, in the order the capture completes them: whole datagrams as
// they come, a fragmented one when its last missing fragment comes. Tells what it passed over and why.

#include "tools/sender/FragmentReassembly.h"
#include "tools/sender/PacketLayers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sender {

/// What a capture held besides the datagrams sent, by reason. Each count is of datagrams (or of other
/// packets, for notUdp): the fragments of one datagram count once.
struct SkipCounts {
    std::uint64_t notChosen = 0; ///< not taken by the filter
    std::uint64_t notUdp = 0;
    std::uint64_t truncated = 0;
    std::uint64_t malformed = 0;
    std::uint64_t incomplete = 0; ///< fragmented datagrams missing fragments
    std::uint64_t tooLarge = 0;   ///< longer than one IPv4 datagram can carry, so not sent

    friend bool operator==(const SkipCounts&, const SkipCounts&) = default;
};

/// "2 not UDP, 1 cut short by the snap length" for the counts that are not 0; "nothing" when all are.
std::string SkipText(const SkipCounts& skipped);

class CaptureDatagrams {
public:
    /// Whether the filter takes a frame.
    using Chooser = std::function<bool(std::string_view frame)>;

    /// `choosesWhole`, when given, decides for each datagram made whole from fragments, shown it as the
    /// frame that would have carried it unfragmented.
    explicit CaptureDatagrams(LinkType link, ReassemblyLimits limits = {}, Chooser choosesWhole = {});

    /// The payload that the frame `captured` (`wireLength` bytes on the wire, captured at `timeMicros`)
    /// completes, if any. `chosen` is whether the filter took the frame, unless it is a fragment.
    std::optional<std::string> Add(std::string_view captured, std::uint32_t wireLength,
                                   std::int64_t timeMicros, bool chosen = true);
    /// The capture has ended: datagrams still missing fragments count as incomplete.
    void Finish();

    SkipCounts Skipped() const;

private:
    std::optional<std::string> Take(std::variant<UdpDatagram, Skip> parsed);

    LinkType link_;
    FragmentReassembly reassembly_;
    Chooser choosesWhole_;
    SkipCounts skipped_;
};

} // namespace sender
