#pragma once

// The datagrams of one run, one after another: a list sent in turn (the sample feed, a file) or one
// of the generators.

#include "tools/sender/Generators.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sender {

class FeedSource {
public:
    /// Goes round `datagrams`, which must not be empty.
    static FeedSource FromList(std::vector<std::string> datagrams);
    static FeedSource Generated(const GenerateSettings& settings);
    static FeedSource Random(const RandomSettings& settings, std::uint64_t seed);

    /// How many datagrams "once" means: the whole list, or one generated datagram.
    std::uint64_t RoundSize() const;

    std::string Next();

private:
    enum class Kind { List, Generated, Random };
    explicit FeedSource(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::vector<std::string> list_;
    GenerateSettings generate_;
    RandomSettings random_;
    std::mt19937_64 generator_;
    std::uint64_t index_ = 0;
};

} // namespace sender
