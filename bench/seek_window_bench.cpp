// Seeking in the shown window: the real MainWindow, its log at its cap, plays a recording of each size
// (bench_seek's, written if it is not there) as --open does. Once its first bulletin is shown, a seek to
// the bulletin in the middle, then one back to the bulletin at a quarter, each as the bar's time field
// asks the player; the time from the seek to the window's taking that bulletin on the datagram's road
// (the history and the ticker get it in the same turn of the UI thread).
//
//   bench_seek_window [--mib 1024] [--folder PATH]

#include "bench/BenchSupport.h"
#include "bench/SeekCorpus.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/FeedSession.h"
#include "app/MainWindow.h"
#include "playback/Player.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Settings {
    std::vector<int> mib = {1024};
    std::string folder = "/tmp/dravik-seek-bench";
};

bool RunSize(int mib, const Settings& settings)
{
    const std::string path = bench::SeekRecordingPath(settings.folder, mib);
    const std::uint64_t datagrams = bench::WriteSeekRecording(path, std::uint64_t(mib) << 20);
    if (datagrams < 40) {
        std::fprintf(stderr, "bench_seek_window: cannot write %s\n", path.c_str());
        return false;
    }
    app::MainWindow form;
    bench::ShowAndSettle(form);
    bench::FillLogToCap(form);
    // When the window took the first bulletin at or after the target; before a seek, the first of all.
    std::int64_t target = 0;
    std::optional<bench::Clock::time_point> shownAt;
    QObject::connect(&form.Session(), &app::FeedSession::bulletinArrived, &form,
                     [&](const std::string&, std::int64_t arrival) {
                         if (arrival >= target && !shownAt)
                             shownAt = bench::Clock::now();
                     });
    app::LaunchOptions options;
    options.open = playback::PlaybackRequest{{path}, {}, {}};
    form.Launch(options);
    if (!bench::RunUntil([&] { return shownAt.has_value(); }, 30000)) {
        std::fprintf(stderr, "bench_seek_window: %s does not play\n", path.c_str());
        return false;
    }
    const auto seek = [&](const char* name, std::uint64_t datagram) {
        // A bulletin's number: a multiple of ten.
        datagram -= datagram % 10;
        target = bench::kSeekStartUtc + std::int64_t(datagram) * bench::kSeekSpacingMicros;
        shownAt.reset();
        const auto start = bench::Clock::now();
        form.Session().Playback()->Seek(target);
        if (!bench::RunUntil([&] { return shownAt.has_value(); }, 60000))
            return false;
        const double ms = std::chrono::duration<double, std::milli>(*shownAt - start).count();
        std::printf("%6d MiB  seek %-8s %9.2f ms\n", mib, name, ms);
        bench::Figure("seek_window.mib" + std::to_string(mib) + "." + name + "_ms", ms);
        return true;
    };
    const bool done = seek("middle", datagrams / 2) && seek("quarter", datagrams / 4);
    form.Session().StopPlaying();
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    bench::ChoosePlatform();
    const bench::PrivateRecordings recordings;
    if (!recordings.Ok())
        return 1;
    QApplication application(argc, argv);
    app::Identify();
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0) {
            settings.mib.clear();
            for (const double mib : bench::ParseRates(argv[i + 1]))
                settings.mib.push_back(int(mib));
        } else if (std::strcmp(argv[i], "--folder") == 0) {
            settings.folder = argv[i + 1];
        }
    }
    for (const int mib : settings.mib)
        if (!RunSize(mib, settings))
            return 1;
    return 0;
}
