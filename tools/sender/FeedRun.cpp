#include "tools/sender/FeedRun.h"

#include "feed/FeedEscapes.h"
#include "tools/sender/CaptureFeed.h"
#include "tools/sender/FeedFile.h"
#include "tools/sender/FeedSource.h"
#include "tools/sender/Pacer.h"
#include "tools/sender/SampleFeed.h"
#include "tools/sender/UdpSender.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <utility>

namespace sender {

namespace {

constexpr const char* kProgram = "dravik-feed: ";

struct Tally {
    std::uint64_t sent = 0;
    std::uint64_t bytes = 0;
    std::uint64_t failed = 0;
};

// The exit status of a usage error found only once the input is open.
constexpr int kUsageError = 2;

// What to send and, for --timed, when.
struct Feed {
    FeedSource source;
    std::optional<RecordedSpacing> spacing;
    /// What the summary line adds: a capture's frames and what of them was skipped.
    std::string note;
};

// Why there is no feed to send: the exit status and its message, already written.
struct NoFeed {
    int status = 1;
};

std::optional<Feed> ReadFile(const FeedOptions& options)
{
    const std::string name = options.file == "-" ? "standard input" : options.file;
    auto read = ReadFeedFile(options.file);
    if (const auto* error = std::get_if<FeedFileError>(&read)) {
        std::cerr << kProgram << error->message << '\n';
        return std::nullopt;
    }
    DecodedFeed& decoded = std::get<DecodedFeed>(read);
    for (const std::string& warning : decoded.warnings)
        std::cerr << kProgram << warning << '\n';
    if (decoded.datagrams.empty()) {
        std::cerr << kProgram << name << ": holds no datagrams (an empty line is an empty one)\n";
        return std::nullopt;
    }
    std::optional<RecordedSpacing> spacing;
    if (options.timed) {
        spacing = SpacingOfArrivals(decoded.arrivals);
        if (!spacing) {
            std::cerr
                << kProgram << name
                << ": holds no arrival lines (\"\\@ TIME ADDRESS\"), so --timed has no times to follow; "
                   "it replays the monitor's recordings\n";
            return std::nullopt;
        }
    }
    return Feed{FeedSource::FromList(std::move(decoded.datagrams)), std::move(spacing), {}};
}

std::variant<Feed, NoFeed> ReadCaptureFile(const FeedOptions& options)
{
    const std::string name = options.file == "-" ? "standard input" : options.file;
    auto read = ReadCapture(options.file, options.filter);
    if (const auto* error = std::get_if<CaptureError>(&read)) {
        std::cerr << kProgram << error->message << '\n';
        return NoFeed{error->badFilter ? kUsageError : 1};
    }
    CaptureFeed& capture = std::get<CaptureFeed>(read);
    for (const std::string& warning : capture.feed.warnings)
        std::cerr << kProgram << warning << '\n';
    std::string note =
        "; " + name + ": " + std::to_string(capture.frames) + " frames, skipped " + SkipText(capture.skipped);
    if (capture.feed.datagrams.empty()) {
        std::cerr << kProgram << name << ": holds no UDP datagram to send" << note << '\n';
        return NoFeed{};
    }
    // Every datagram of a capture has its time.
    std::optional<RecordedSpacing> spacing =
        options.timed ? SpacingOfArrivals(capture.feed.arrivals) : std::nullopt;
    return Feed{FeedSource::FromList(std::move(capture.feed.datagrams)), std::move(spacing), std::move(note)};
}

std::variant<Feed, NoFeed> MakeFeed(const FeedOptions& options, std::uint64_t seed)
{
    switch (options.kind) {
    case FeedKind::Sample:
        return Feed{FeedSource::FromList(SampleFeed()), std::nullopt, {}};
    case FeedKind::File:
        if (std::optional<Feed> feed = ReadFile(options))
            return std::move(*feed);
        return NoFeed{};
    case FeedKind::Capture:
        return ReadCaptureFile(options);
    case FeedKind::Generate:
        return Feed{FeedSource::Generated({*options.size, options.logMarker, options.bulletinEvery}),
                    std::nullopt,
                    {}};
    case FeedKind::Random:
        break;
    }
    return Feed{FeedSource::Random({options.size, options.maxSize}, seed), std::nullopt, {}};
}

std::uint64_t Total(const FeedOptions& options, const FeedSource& source)
{
    if (options.count)
        return *options.count;
    if (options.loop)
        return std::numeric_limits<std::uint64_t>::max();
    return source.RoundSize();
}

std::string SeedNote(const FeedOptions& options, std::uint64_t seed)
{
    return options.kind == FeedKind::Random ? ", seed " + std::to_string(seed) : "";
}

int ListFeed(FeedSource& source, std::uint64_t total, const std::atomic<bool>& stop, const std::string& note)
{
    std::uint64_t listed = 0;
    for (; listed < total && !stop; ++listed)
        std::cout << feed::EncodeEscapes(source.Next()) << '\n';
    std::cout.flush();
    std::cerr << kProgram << listed << " datagrams listed" << note << '\n';
    return std::cout ? 0 : 1;
}

Tally SendFeed(FeedSource& source, std::uint64_t total, Pacer& pacer, UdpSender& sender,
               const std::atomic<bool>& stop)
{
    Tally tally;
    bool dropReported = false;
    for (std::uint64_t i = 0; i < total && pacer.WaitForNext(stop); ++i) {
        const std::string datagram = source.Next();
        std::string error;
        switch (sender.Send(datagram, error)) {
        case UdpSender::Outcome::Sent:
            ++tally.sent;
            tally.bytes += datagram.size();
            break;
        case UdpSender::Outcome::Dropped:
            ++tally.failed;
            if (!std::exchange(dropReported, true))
                std::cerr << kProgram << "datagram " << i + 1 << " not sent: " << error << '\n';
            break;
        case UdpSender::Outcome::Failed:
            ++tally.failed;
            std::cerr << kProgram << "sending to " << sender.Destination() << " failed: " << error << '\n';
            return tally;
        }
    }
    return tally;
}

} // namespace

int RunFeed(const FeedOptions& options, const std::atomic<bool>& stop)
{
    const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    auto made = MakeFeed(options, seed);
    if (const auto* none = std::get_if<NoFeed>(&made))
        return none->status;
    Feed& feed = std::get<Feed>(made);
    FeedSource& source = feed.source;
    const std::uint64_t total = Total(options, source);
    if (options.list)
        return ListFeed(source, total, stop, SeedNote(options, seed) + feed.note);

    std::string error;
    const std::unique_ptr<UdpSender> sender =
        UdpSender::Open(options.host, options.port, options.broadcast, error);
    if (!sender) {
        std::cerr << kProgram << error << '\n';
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    Pacer pacer = feed.spacing ? Pacer(*feed.spacing) : Pacer(options.rate);
    const Tally tally = SendFeed(source, total, pacer, *sender, stop);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    std::cerr << kProgram << tally.sent << " datagrams sent (" << tally.bytes << " bytes), " << tally.failed
              << " failed, to " << sender->Destination() << " in " << seconds << " s"
              << SeedNote(options, seed) << (stop ? ", interrupted" : "") << feed.note << '\n';
    return tally.failed == 0 ? 0 : 1;
}

} // namespace sender
