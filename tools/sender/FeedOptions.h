#pragma once

// The sender's command line: its options, their parsing and the usage text.

#include "tools/sender/Limits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sender {

enum class FeedKind {
    Sample,   ///< the built-in sample feed
    File,     ///< datagrams read from a file, one per line
    Capture,  ///< the UDP payloads of a pcap or pcapng capture
    Generate, ///< synthetic feed lines of one size
    Random,   ///< random bytes with the feed's markers mixed in
};

struct FeedOptions {
    bool help = false;
    bool list = false; ///< print the datagrams as escaped lines instead of sending them

    std::string host = "127.0.0.1";
    std::uint16_t port = 5555;
    bool broadcast = false;

    FeedKind kind = FeedKind::Sample;
    std::string file;                  ///< File: the feed file; Capture: the capture
    std::optional<std::string> filter; ///< Capture: a BPF expression that chooses the packets
    std::optional<std::size_t> size; ///< Generate: always set; Random: a fixed length instead of random ones
    std::size_t maxSize = kMaxDatagramSize; ///< Random: the longest random length
    bool logMarker = false;                 ///< Generate: "!" at character 47
    std::uint64_t bulletinEvery = 0;        ///< Generate: a bulletin marker in one datagram of this many
    std::optional<std::uint64_t> seed;      ///< Random: chosen at random when not given

    bool loop = false;                  ///< repeat until interrupted
    std::optional<std::uint64_t> count; ///< send this many datagrams in all
    double rate = 10.0;                 ///< datagrams per second; 0 sends as fast as possible
    bool timed = false;                 ///< File, Capture: the recorded spacing instead of `rate`
};

struct ArgumentError {
    std::string message;
};

/// Reads the arguments after the program name. --help stops the reading and wins over what follows.
std::variant<FeedOptions, ArgumentError> ParseArguments(const std::vector<std::string_view>& arguments);

/// The text that --help prints.
std::string UsageText();

} // namespace sender
