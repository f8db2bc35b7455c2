#pragma once

// The datagrams of one run, one after another: a list sent in turn (the sample feed, a file) or one
// of the generators.

#include "tools/feed/Generators.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace feed {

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
    explicit FeedSource(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::vector<std::string> m_list;
    GenerateSettings m_generate;
    RandomSettings m_random;
    std::mt19937_64 m_generator;
    std::uint64_t m_index = 0;
};

} // namespace feed
