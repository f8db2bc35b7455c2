// Cost per call of the text rules that run for every datagram on the UI thread.

#include "feed/TextRules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

std::size_t g_sink = 0; // keeps the optimiser from dropping the calls

// Best of several timed rounds, in nanoseconds per call; rounds grow until one takes ~50 ms.
template <typename Call> double NanosPerCall(Call call)
{
    using Clock = std::chrono::steady_clock;
    long iterations = 1;
    for (;;) {
        const auto start = Clock::now();
        for (long i = 0; i < iterations; ++i)
            g_sink += call();
        if (Clock::now() - start > std::chrono::milliseconds(50))
            break;
        iterations *= 2;
    }
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (long i = 0; i < iterations; ++i)
            g_sink += call();
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        best = std::min(best, elapsed.count() / static_cast<double>(iterations));
    }
    return best;
}

std::string FillTo(std::string text, const std::string& unit, std::size_t length)
{
    while (text.size() < length)
        text += unit;
    text.resize(length);
    return text;
}

void Report(const char* name, const std::string& input, std::string (*rule)(std::string_view))
{
    const double ns = NanosPerCall([&] { return rule(input).size(); });
    std::printf("%-44s %5zu bytes in, %5zu out: %8.0f ns/call\n", name, input.size(), rule(input).size(), ns);
}

} // namespace

int main()
{
    // A header as the feed sends it, then a bulletin of ordinary prose with a handful of codes.
    const std::string typical =
        FillTo("FEED 0042 20240117 120000 SRC=KIVO PRIO=2 LEN=300 /M80 12:00/7121 Markets/Q04Stocks rose "
               "on Tuesday as investors weighed new figures /Q21 analysts expect a calm week. /F04internal "
               "routing note/T Bonds were flat, the euro gained slightly/Q05",
               " and trading was light across the region.", 300);

    // Every rule has work to do: growing, shrinking and space codes, odd and even space runs, segments.
    const std::string packed =
        FillTo("/M81/G57", " /Q04  /7121/F04 x/T- #T1 /.EK/,\r\t/M80 /Q21  a/Q24b /7121 /7121/Q22", 512);

    const std::string markers = FillTo("", "/M80", 512);

    const std::string datagram = FillTo("", "line of feed traffic with a break\n\n", 1024);
    const std::string lineFeeds(1024, '\n');

    Report("RewriteBulletin, typical bulletin", typical, feed::RewriteBulletin);
    Report("RewriteBulletin, worst case (packed codes)", packed, feed::RewriteBulletin);
    Report("RewriteBulletin, worst case (128 markers)", markers, feed::RewriteBulletin);
    Report("ReduceLineFeeds, 1024-byte datagram", datagram, feed::ReduceLineFeeds);
    Report("ReduceLineFeeds, 1024 line feeds", lineFeeds, feed::ReduceLineFeeds);

    std::printf("(checksum %zu)\n", g_sink);
    return 0;
}
