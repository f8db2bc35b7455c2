#include "tools/sender/FeedRun.h"

#include "feed/FeedEscapes.h"
#include "tools/sender/CaptureFeed.h"
#include "tools/sender/FeedSource.h"
#include "tools/sender/FileFeed.h"
#include "tools/sender/OutgoingFeed.h"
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

// The exit status of a usage error found only once the input is open.
constexpr int kUsageError = 2;

struct Tally {
    std::uint64_t sent = 0;
    std::uint64_t bytes = 0;
    std::uint64_t failed = 0;
};

// Why there is no feed to send: the exit status, its message already written.
struct NoFeed {
    int status = 1;
};

void Warn(const std::string& text)
{
    std::cerr << kProgram << text << '\n';
}

std::variant<std::unique_ptr<OutgoingFeed>, NoFeed> MakeFeed(const FeedOptions& options, std::uint64_t seed)
{
    switch (options.kind) {
    case FeedKind::Sample:
        return ListFeed(FeedSource::FromList(SampleFeed()));
    case FeedKind::File: {
        auto opened = OpenFeedFile(options.file, options.timed, &Warn);
        if (auto* error = std::get_if<std::string>(&opened)) {
            Warn(*error);
            return NoFeed{};
        }
        return std::move(std::get<std::unique_ptr<OutgoingFeed>>(opened));
    }
    case FeedKind::Capture: {
        auto opened = OpenCaptureFeed(options.file, options.filter, options.loop || options.count, &Warn);
        if (auto* error = std::get_if<CaptureError>(&opened)) {
            Warn(error->message);
            return NoFeed{error->badFilter ? kUsageError : 1};
        }
        return std::move(std::get<std::unique_ptr<OutgoingFeed>>(opened));
    }
    case FeedKind::Generate:
        return ListFeed(FeedSource::Generated({*options.size, options.logMarker, options.bulletinEvery}));
    case FeedKind::Random:
        break;
    }
    return ListFeed(FeedSource::Random({options.size, options.maxSize}, seed));
}

std::string SeedNote(const FeedOptions& options, std::uint64_t seed)
{
    return options.kind == FeedKind::Random ? ", seed " + std::to_string(seed) : "";
}

// Takes the datagrams of the run one after another, round after round as the options say.
class Rounds {
public:
    Rounds(OutgoingFeed& feed, const FeedOptions& options)
        : feed_(feed), total_(options.count.value_or(std::numeric_limits<std::uint64_t>::max())),
          again_(options.count || options.loop)
    {
    }

    /// The next datagram; false when the run is done or the feed failed (Failed says so).
    bool Next(std::string& datagram, std::optional<std::int64_t>& arrival, Pacer* pacer)
    {
        if (taken_ == total_)
            return false;
        while (!feed_.Next(datagram, arrival)) {
            if (!feed_.Failure().empty())
                return false;
            if (!again_ || inRound_ == 0)
                return false;
            if (!feed_.Rewind())
                return false;
            inRound_ = 0;
            if (pacer)
                pacer->NewRound();
        }
        ++inRound_;
        ++taken_;
        return true;
    }

    /// The first round ended without a datagram.
    bool Empty() const { return taken_ == 0 && feed_.Failure().empty(); }

private:
    OutgoingFeed& feed_;
    const std::uint64_t total_;
    const bool again_;
    std::uint64_t taken_ = 0;
    std::uint64_t inRound_ = 0;
};

int ListFeedLines(Rounds& rounds, const std::atomic<bool>& stop, std::uint64_t& listed)
{
    std::string datagram;
    std::optional<std::int64_t> arrival;
    while (!stop && rounds.Next(datagram, arrival, nullptr)) {
        std::cout << feed::EncodeEscapes(datagram) << '\n';
        ++listed;
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

Tally SendFeed(Rounds& rounds, Pacer& pacer, UdpSender& sender, const std::atomic<bool>& stop)
{
    Tally tally;
    bool dropReported = false;
    std::string datagram;
    std::optional<std::int64_t> arrival;
    for (std::uint64_t i = 0;
         !stop && rounds.Next(datagram, arrival, &pacer) && pacer.WaitForNext(stop, arrival); ++i) {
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

// What ends a run early besides a stop: the feed's failure, or a first round without a datagram.
int Ending(const Rounds& rounds, const OutgoingFeed& feed, const std::string& name)
{
    if (!feed.Failure().empty()) {
        Warn(feed.Failure());
        return 1;
    }
    if (rounds.Empty()) {
        Warn(name + ": " + feed.NothingText() + feed.Note());
        return 1;
    }
    return 0;
}

} // namespace

int RunFeed(const FeedOptions& options, const std::atomic<bool>& stop)
{
    const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    auto made = MakeFeed(options, seed);
    if (const auto* none = std::get_if<NoFeed>(&made))
        return none->status;
    OutgoingFeed& feed = *std::get<std::unique_ptr<OutgoingFeed>>(made);
    const std::string name = options.file == "-" ? "standard input" : options.file;
    Rounds rounds(feed, options);

    if (options.list) {
        std::uint64_t listed = 0;
        const int status = ListFeedLines(rounds, stop, listed);
        if (const int ending = Ending(rounds, feed, name); ending != 0)
            return ending;
        std::cerr << kProgram << listed << " datagrams listed" << SeedNote(options, seed) << feed.Note()
                  << '\n';
        return status;
    }

    std::string error;
    const std::unique_ptr<UdpSender> sender =
        UdpSender::Open(options.host, options.port, options.broadcast, error);
    if (!sender) {
        std::cerr << kProgram << error << '\n';
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    Pacer pacer = options.timed ? Pacer::Recorded() : Pacer(options.rate);
    const Tally tally = SendFeed(rounds, pacer, *sender, stop);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (const int ending = Ending(rounds, feed, name); ending != 0)
        return ending;

    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    std::cerr << kProgram << tally.sent << " datagrams sent (" << tally.bytes << " bytes), " << tally.failed
              << " failed, to " << sender->Destination() << " in " << seconds << " s"
              << SeedNote(options, seed) << (stop ? ", interrupted" : "") << feed.Note() << '\n';
    return tally.failed == 0 ? 0 : 1;
}

} // namespace sender
