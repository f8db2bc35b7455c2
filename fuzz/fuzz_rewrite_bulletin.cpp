// RewriteBulletin against a step-by-step model, plus properties that follow from the order of its rules.

#include "feed/TextRules.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ReferenceText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kBulletinLength = 512;
// Every output byte traces back to one bulletin byte, and none expands more than "/M80" into
// "KivoNews0:" does: 10 bytes for 4.
constexpr std::size_t kLongestResult = kBulletinLength * 10 / 4;

bool Holds(std::string_view text, std::string_view part)
{
    return fuzz::NaiveFind(text, part) != fuzz::kNotFound;
}

bool StartsWithLabel(std::string_view result, bool news0)
{
    if (news0)
        return result.starts_with("KivoNews0:");
    constexpr std::array<std::string_view, 3> kLabels{"KivoNews1:", "KivoSports:\n", "KivoSPORTS:\n"};
    for (const std::string_view label : kLabels) {
        if (result.starts_with(label))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    const std::string result = feed::RewriteBulletin(datagram);

    fuzz::Require(result == fuzz::ModelRewriteBulletin(datagram),
                  "RewriteBulletin equals the step-by-step model", datagram);

    const bool news0 = Holds(datagram, "/M80");
    const bool marked = news0 || Holds(datagram, "/M81");
    fuzz::Require(result.empty() == !marked, "the result is empty exactly when no marker is present",
                  datagram);
    if (!marked)
        return 0;

    fuzz::Require(StartsWithLabel(result, news0),
                  "a bulletin starts with its label (KivoNews0: when /M80 is there)", datagram);
    fuzz::Require(result.size() <= kLongestResult, "a bulletin grows at most 2.5 times its 512-byte cut",
                  datagram);

    // Only the marker and the 512 bytes from it decide the bulletin.
    const std::size_t start = fuzz::NaiveFind(datagram, news0 ? "/M80" : "/M81");
    fuzz::Require(feed::RewriteBulletin(datagram.substr(start)) == result,
                  "text before the marker is ignored", datagram);
    fuzz::Require(feed::RewriteBulletin(datagram.substr(0, start + kBulletinLength)) == result,
                  "text past the 512-byte cut is ignored", datagram);

    const std::string_view bulletin = datagram.substr(start, kBulletinLength);
    if (Holds(bulletin, std::string_view("\0", 1)))
        return 0;

    // Without a NUL every ReplaceAll sees the whole bulletin, and no later step inserts a carriage
    // return or a tab.
    fuzz::Require(!Holds(result, "\r") && !Holds(result, "\t"), "no carriage return or tab survives",
                  datagram);

    // Only the segment removal can join text into a new marker or a double space. It needs a "/T",
    // and the rules never make one: every "T" they insert follows a "U". So a bulletin without a "T"
    // keeps what the labels and the space collapse left.
    if (Holds(bulletin, "T"))
        return 0;
    fuzz::Require(!Holds(result, "/M80") && !Holds(result, "/M81"), "every marker was labelled", datagram);
    fuzz::Require(!Holds(result, "  "), "no two adjacent spaces remain", datagram);
    return 0;
}
