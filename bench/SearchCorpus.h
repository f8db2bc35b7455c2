#pragma once

// A folder of realistic recordings for the search benchmarks: the generated feed's 600-byte datagrams
// (one in ten a bulletin, every one reaching the log), some with Windows-1252 text and line breaks,
// one in `rareEvery` holding a rare word, written as the recorder writes them: an arrival line before
// each datagram's escaped line, a file a 64 MiB.

#include <cstdint>
#include <string>

namespace bench {

struct SearchCorpus {
    std::uint64_t bytes = std::uint64_t(1) << 30;
    std::uint64_t rareEvery = 250'000;
    std::string rareWord = "Kvarnholmen";
};

/// Writes the recordings into `folder` unless files of that total size are there already; returns
/// the datagrams written (0 when reused).
std::uint64_t WriteSearchCorpus(const std::string& folder, const SearchCorpus& corpus);

} // namespace bench
