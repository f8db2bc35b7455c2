// Seeking in a recording: for each size, one recording of 600-byte datagrams a millisecond apart, played
// by the real player from its files, which a counting opener reads. The first seek to the middle finds
// only the start in the index, which is built as the file is read, and reads on to the middle without
// handing anything over; a second, back to a quarter, finds the entry the first left there. For each:
// the time from the seek to the first datagram at or after its target in the taker's hands, and the bytes
// read on the way. Then the index alone, offered an arrival line for every datagram of recordings of
// 1 GiB to 64 GiB: how many entries it keeps, and their memory, which stop growing at its bound while
// the spacing a seek reads at most a few of doubles.
//
// The file is in the page cache, as a recording just written or just played is: the figures are the
// player's, not the disk's.
//
//   bench_seek [--mib 64,256,1024] [--folder PATH]

#include "bench/SeekCorpus.h"
#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "follow/FollowedRecord.h"
#include "playback/Player.h"
#include "playback/SeekIndex.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"
#include "tests/playback/PlaybackSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::kSeekSpacingMicros;
using bench::kSeekStartUtc;
constexpr double kMiB = 1024.0 * 1024.0;

struct Settings {
    std::vector<int> mib = {64, 256, 1024};
    std::string folder = "/tmp/dravik-seek-bench";
};

void Figure(const std::string& key, double value)
{
    std::printf("FIGURE %s %.6g\n", key.c_str(), value);
}

bool Parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--mib") == 0 && hasValue) {
            settings.mib.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) {
                const int mib = std::atoi(item.c_str());
                if (mib <= 0)
                    return false;
                settings.mib.push_back(mib);
            }
        } else if (std::strcmp(argv[i], "--folder") == 0 && hasValue) {
            settings.folder = argv[++i];
        } else {
            return false;
        }
    }
    return !settings.mib.empty();
}

/// The taker's side of a player: woken by it, taking what it hands over.
class Taker {
public:
    playback::Player::Wake Wake()
    {
        return [this] {
            const std::lock_guard lock(mutex_);
            woken_ = true;
            changed_.notify_all();
        };
    }

    /// Takes until a datagram of `utcMicros` or later comes; false when none comes within a minute.
    bool TakeUntil(playback::Player& player, std::int64_t utcMicros)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::minutes(1);
        std::vector<follow::FollowedRecord> batch;
        while (Clock::now() < deadline) {
            batch.clear();
            const bool more = player.Take(batch, 256);
            for (const follow::FollowedRecord& record : batch)
                if (record.kind == follow::FollowedRecord::Kind::Datagram && record.arrival &&
                    record.arrival->utcMicros >= utcMicros)
                    return true;
            if (more)
                continue;
            std::unique_lock lock(mutex_);
            changed_.wait_until(lock, deadline, [this] { return woken_; });
            woken_ = false;
        }
        return false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
};

void MeasureSeeks(const Settings& settings)
{
    for (const int mib : settings.mib) {
        const std::string path = bench::SeekRecordingPath(settings.folder, mib);
        const std::uint64_t datagrams = bench::WriteSeekRecording(path, std::uint64_t(mib) << 20);
        if (datagrams < 4) {
            std::fprintf(stderr, "bench_seek: cannot write %s\n", path.c_str());
            std::exit(1);
        }
        auto tally = std::make_shared<ReadTally>();
        playback::PlayerSettings player;
        player.request.paths = {path};
        player.open = CountingOpener(tally);
        Taker taker;
        playback::Player played(std::move(player), taker.Wake());
        // The start plays first, as it does when a recording is opened.
        if (!taker.TakeUntil(played, kSeekStartUtc)) {
            std::fprintf(stderr, "bench_seek: %s does not play\n", path.c_str());
            std::exit(1);
        }
        const std::string key = "seek.mib" + std::to_string(mib);
        const auto seek = [&](const char* name, std::uint64_t datagram) {
            const std::int64_t target = kSeekStartUtc + std::int64_t(datagram) * kSeekSpacingMicros;
            tally->Reset();
            const Clock::time_point start = Clock::now();
            played.Seek(target);
            if (!taker.TakeUntil(played, target)) {
                std::fprintf(stderr, "bench_seek: no datagram after the seek in %s\n", path.c_str());
                std::exit(1);
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            Figure(key + "." + name + "_ms", ms);
            Figure(key + "." + name + "_read_mib", double(tally->bytes.load()) / kMiB);
        };
        seek("middle", datagrams / 2);
        seek("quarter", datagrams / 4);
        played.Stop();
    }
}

void MeasureIndex()
{
    const std::uint64_t lineBytes = feed::ArrivalLine({kSeekStartUtc, "10.1.2.3:40000"}).size() + 1 +
                                    feed::EncodeEscapes(bench::SeekDatagram(0)).size() + 1;
    // A chunk of the player's reads begins at an arrival line: an offer each 512 KiB.
    constexpr std::uint64_t kChunk = std::uint64_t(512) << 10;
    for (const int gib : {1, 4, 16, 64}) {
        playback::SeekIndex index;
        const std::uint64_t bytes = std::uint64_t(gib) << 30;
        for (std::uint64_t offset = 0; offset < bytes; offset += kChunk) {
            // After the header, each datagram takes two lines.
            const std::uint64_t datagram = offset / lineBytes;
            index.Offer(kSeekStartUtc + std::int64_t(datagram) * kSeekSpacingMicros,
                        {0, datagram * lineBytes, 2 * datagram + 2});
        }
        const std::string key = "seek.index.gib" + std::to_string(gib);
        Figure(key + ".entries", double(index.Size()));
        Figure(key + ".kib", double(index.Entries().capacity() * sizeof(playback::IndexEntry)) / 1024.0);
        Figure(key + ".spacing_mib", double(index.Spacing()) / kMiB);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!Parse(argc, argv, settings)) {
        std::fprintf(stderr, "usage: bench_seek [--mib 64,256,1024] [--folder PATH]\n");
        return 2;
    }
    MeasureSeeks(settings);
    MeasureIndex();
    return 0;
}
