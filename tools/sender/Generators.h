#pragma once

// Made-up traffic for benchmarks and soak runs: synthetic feed lines of one size, and random datagrams
// that mix the feed's markers and codes into random bytes.

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace sender {

struct GenerateSettings {
    std::size_t size = 0;
    bool logMarker = false;          ///< "!" at character 47, the text from character 56
    std::uint64_t bulletinEvery = 0; ///< 0: no bulletins
};

/// Datagram `index` (from 0) of a generated feed: exactly `size` bytes of printable text. With
/// bulletinEvery N, datagrams 0, N, 2N... carry "/M80" and "/M81" in turn; no other holds either.
std::string GeneratedDatagram(std::uint64_t index, const GenerateSettings& settings);

struct RandomSettings {
    std::optional<std::size_t> size; ///< a fixed length instead of random ones
    std::size_t maxSize = 0;
};

/// The next random datagram: any bytes, with the feed's markers, codes, NUL, CR, LF, markup and
/// "!" at character 47 scattered in. The same generator state gives the same datagram.
std::string RandomDatagram(std::mt19937_64& generator, const RandomSettings& settings);

} // namespace sender
