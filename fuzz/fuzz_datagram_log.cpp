// The traffic-log rules for one datagram: the "!" gate, the line-feed reduction and the tail cut.

#include "feed/TextRules.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ReferenceText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kTailFrom = 55; // character 56
constexpr std::size_t kTailMax = 512;

void CheckTail(std::string_view text, std::string_view input)
{
    const std::string tail = feed::CutLogTail(text);
    const std::size_t expectedSize =
        std::min(kTailMax, text.size() > kTailFrom ? text.size() - kTailFrom : 0);
    fuzz::Require(tail.size() == expectedSize, "the tail holds min(512, max(0, n - 55)) bytes", input);
    fuzz::Require(text.compare(std::min(kTailFrom, text.size()), tail.size(), tail) == 0,
                  "the tail equals the text from character 56 on", input);
}

std::string WithoutLineFeeds(std::string_view text)
{
    std::string kept;
    std::ranges::copy_if(text, std::back_inserter(kept), [](char c) { return c != '\n'; });
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);

    fuzz::Require(feed::HasLogMarker(datagram) == (size >= 47 && datagram[46] == '!'),
                  "the gate is exactly: character 47 is \"!\"", datagram);

    const std::string reduced = feed::ReduceLineFeeds(datagram);
    fuzz::Require(reduced == fuzz::ModelReduceLineFeeds(datagram),
                  "each run of n line feeds before the first NUL becomes ceil(n/2)", datagram);
    fuzz::Require(reduced == feed::ReplaceAll(datagram, "\n\n", "\n"),
                  "the reduction is ReplaceAll(LF LF, LF)", datagram);
    fuzz::Require(reduced.size() <= datagram.size(), "the reduction never grows the text", datagram);
    fuzz::Require(WithoutLineFeeds(reduced) == WithoutLineFeeds(datagram),
                  "the reduction touches nothing but line feeds", datagram);

    const std::size_t nul = fuzz::FirstNul(datagram);
    const std::string_view after = datagram.substr(nul);
    fuzz::Require(reduced.size() >= after.size() &&
                      std::string_view(reduced).substr(reduced.size() - after.size()) == after,
                  "everything from the first NUL on is unchanged", datagram);
    const bool hadPair = fuzz::NaiveFind(datagram.substr(0, nul), "\n\n") != fuzz::kNotFound;
    fuzz::Require(hadPair == (reduced.size() < datagram.size()),
                  "the text shrinks exactly when it holds LF LF", datagram);

    CheckTail(datagram, datagram);
    CheckTail(reduced, datagram);
    return 0;
}
