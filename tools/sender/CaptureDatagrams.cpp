#include "tools/sender/CaptureDatagrams.h"

#include "tools/sender/Limits.h"

#include <utility>

namespace sender {

std::string SkipText(const SkipCounts& skipped)
{
    std::string text;
    const auto add = [&text](std::uint64_t count, std::string_view what) {
        if (count == 0)
            return;
        if (!text.empty())
            text += ", ";
        text += std::to_string(count);
        text += ' ';
        text += what;
    };
    add(skipped.notChosen, "not taken by the filter");
    add(skipped.notUdp, "not UDP");
    add(skipped.truncated, "cut short by the snap length");
    add(skipped.malformed, "malformed");
    add(skipped.incomplete, "fragmented and missing fragments");
    add(skipped.tooLarge, "longer than 65507 bytes");
    return text.empty() ? "nothing" : text;
}

CaptureDatagrams::CaptureDatagrams(LinkType link, ReassemblyLimits limits, Chooser choosesWhole)
    : link_(link), reassembly_(limits), choosesWhole_(std::move(choosesWhole))
{
}

std::optional<std::string> CaptureDatagrams::Add(std::string_view captured, std::uint32_t wireLength,
                                                 std::int64_t timeMicros, bool chosen)
{
    const FrameContent content = ParseFrame(link_, captured, wireLength);
    if (const auto* fragment = std::get_if<Fragment>(&content)) {
        const std::optional<Reassembled> datagram = reassembly_.Add(*fragment, timeMicros);
        if (!datagram)
            return std::nullopt;
        if (choosesWhole_ &&
            !choosesWhole_(UnfragmentedFrame(fragment->key, datagram->headers, datagram->ipAt,
                                             datagram->nextHeaderAt, datagram->whole))) {
            ++skipped_.notChosen;
            return std::nullopt;
        }
        return Take(ParseReassembled(fragment->key, datagram->whole));
    }
    if (!chosen) {
        ++skipped_.notChosen;
        return std::nullopt;
    }
    if (const auto* datagram = std::get_if<UdpDatagram>(&content))
        return Take(*datagram);
    switch (std::get<Skip>(content)) {
    case Skip::NotUdp:
        ++skipped_.notUdp;
        break;
    case Skip::Truncated:
        ++skipped_.truncated;
        break;
    case Skip::Malformed:
        ++skipped_.malformed;
        break;
    }
    return std::nullopt;
}

void CaptureDatagrams::Finish()
{
    reassembly_.GiveUpWaiting();
}

SkipCounts CaptureDatagrams::Skipped() const
{
    const ReassemblyLosses& losses = reassembly_.Losses();
    SkipCounts skipped = skipped_;
    skipped.truncated += losses.truncated;
    skipped.malformed += losses.malformed;
    skipped.incomplete += losses.incomplete;
    return skipped;
}

std::optional<std::string> CaptureDatagrams::Take(std::variant<UdpDatagram, Skip> parsed)
{
    if (const auto* datagram = std::get_if<UdpDatagram>(&parsed)) {
        if (datagram->payload.size() > kMaxDatagramSize) {
            ++skipped_.tooLarge;
            return std::nullopt;
        }
        return std::string(datagram->payload);
    }
    // A datagram made whole is never cut: whatever else is wrong with it is in its headers.
    if (std::get<Skip>(parsed) == Skip::NotUdp)
        ++skipped_.notUdp;
    else
        ++skipped_.malformed;
    return std::nullopt;
}

} // namespace sender
