// How far behind the real window shows a recording that a recorder writes as the feed comes: a
// recording::Recorder of this process, fed on a thread of its own at a paced rate, each datagram stamped
// with the time it was handed over as its arrival, writes into the recordings' folder; the shown window
// follows it. A datagram's lag is the time the window put its entry into the traffic log less its
// arrival time in the recording: the recorder's flush, the follower's wake and read, and the UI thread's
// turn. Every datagram goes to the log (600 bytes, a 512-character tail); one in ten is a bulletin.
//
//   bench_follow [--rates 1000,20000] [--seconds S] [--flush MS] [--sync MS]
// `--flush` is how often the recorder writes what it holds at the latest (the window's own recorder: 200);
// `--flush 0` has no recorder but a writer that puts each datagram's lines down the moment it comes, with
// a write of its own, holding the file's lock as a recorder does: the follower's and the window's share
// alone. `--sync` is how long the recorder lets written lines wait before it syncs them to the disk (as
// the window's, 2000), on the thread that writes.

#include "bench/BenchSupport.h"

#include "app/Application.h"
#include "app/FeedSession.h"
#include "app/MainWindow.h"
#include "app/StatusSection.h"
#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/Recorder.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"

#include <QAction>
#include <QApplication>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using app::MainWindow;

namespace {

struct Settings {
    std::vector<double> rates{1000, 20000};
    double seconds = 10;
    int flushMs = 5;
    int syncMs = int(recording::RecorderSettings{}.syncPeriod.count());
};

std::string Datagram(std::uint64_t number)
{
    std::string datagram = number % 10 == 0 ? "/M80 Markets /Q04 index " : "traffic ";
    datagram += std::to_string(number);
    datagram.resize(46, '.');
    datagram += "!--------";
    datagram.resize(600, 'x');
    return datagram;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    const auto at = std::size_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

// What puts the datagrams into the recordings' folder.
class Writer {
public:
    virtual ~Writer() = default;
    virtual void Write(std::int64_t arrival, const std::string& datagram) = 0;
};

class RecorderWriter final : public Writer {
public:
    RecorderWriter(const QString& folder, int flushMs, int syncMs, std::uint64_t bytes)
        : recorder_(Settings(folder, flushMs, syncMs, bytes), [](const std::string& text) {
              std::fprintf(stderr, "bench_follow: recorder: %s\n", text.c_str());
          })
    {
    }
    ~RecorderWriter() override { recorder_.Close("the benchmark ended"); }
    void Write(std::int64_t arrival, const std::string& datagram) override
    {
        recorder_.Record(arrival, "127.0.0.1:40000", datagram);
    }

private:
    static recording::RecorderSettings Settings(const QString& folder, int flushMs, int syncMs,
                                                std::uint64_t bytes)
    {
        recording::RecorderSettings settings;
        settings.folder = folder.toStdString();
        settings.flushPeriod = std::chrono::milliseconds(flushMs);
        settings.syncPeriod = std::chrono::milliseconds(syncMs);
        settings.capBytes = std::max(settings.capBytes, bytes);
        settings.fileBytes = std::max(settings.fileBytes, bytes);
        return settings;
    }

    recording::Recorder recorder_;
};

class DirectWriter final : public Writer {
public:
    explicit DirectWriter(const QString& folder)
    {
        const std::string name = recording::RecordingFileName(feed::NowUtcMicros());
        file_ = ::open((folder.toStdString() + '/' + name).c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (file_ < 0 || ::flock(file_, LOCK_EX) != 0)
            std::fprintf(stderr, "bench_follow: cannot write %s\n", name.c_str());
        Put(feed::NoteLine(recording::HeaderNote(name)) + '\n');
    }
    ~DirectWriter() override
    {
        Put(feed::NoteLine(recording::EndNote("the benchmark ended", 0, 0)) + '\n');
        ::close(file_);
    }
    void Write(std::int64_t arrival, const std::string& datagram) override
    {
        Put(feed::ArrivalLine({arrival, "127.0.0.1:40000"}) + '\n' + feed::EncodeEscapes(datagram) + '\n');
    }

private:
    void Put(const std::string& lines)
    {
        if (::write(file_, lines.data(), lines.size()) != ssize_t(lines.size()))
            std::fprintf(stderr, "bench_follow: a write fell short\n");
    }

    int file_ = -1;
};

// CPU time of the follower's thread, which names itself "follower".
double FollowerCpuSeconds()
{
    double seconds = 0;
    for (const auto& [name, used] : bench::ThreadCpuSeconds())
        if (name.starts_with("follower"))
            seconds += used;
    return seconds;
}

void RunRate(double rate, const Settings& settings, const QString& folder)
{
    const auto count = std::uint64_t(rate * settings.seconds);
    MainWindow form;
    bench::ShowAndSettle(form);
    bench::FillLogToCap(form);
    std::vector<double> lags;
    lags.reserve(count);
    QObject::connect(&form.Session(), &app::FeedSession::logEntryArrived, &form,
                     [&lags](const std::string&, std::int64_t arrival) {
                         lags.push_back(double(feed::NowUtcMicros() - arrival) / 1000.0);
                     });
    form.findChild<QAction*>(QStringLiteral("followRecordings"))->trigger();
    auto* section = form.findChild<app::StatusSection*>(QStringLiteral("statusSection"));
    bench::RunUntil([section] { return section->Following().startsWith(QStringLiteral("Following:")); },
                    5000);
    const std::size_t before = lags.size();

    std::unique_ptr<Writer> writer;
    if (settings.flushMs > 0)
        writer =
            std::make_unique<RecorderWriter>(folder, settings.flushMs, settings.syncMs, count * 1400 * 2);
    else
        writer = std::make_unique<DirectWriter>(folder);
    const double cpuBefore = bench::ProcessCpuSeconds();
    const double followerBefore = FollowerCpuSeconds();
    const auto start = bench::Clock::now();
    std::atomic<bool> paced{false};
    std::thread pacer([&] {
        std::uint64_t sent = 0;
        while (sent < count) {
            const double elapsed = std::chrono::duration<double>(bench::Clock::now() - start).count();
            const auto due = std::min(count, std::uint64_t(elapsed * rate) + 1);
            for (; sent < due; ++sent)
                writer->Write(feed::NowUtcMicros(), Datagram(sent));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        paced = true;
    });
    bench::RunUntil([&] { return paced && lags.size() - before >= count; },
                    int(settings.seconds * 1000) + 20000);
    const double wall = std::chrono::duration<double>(bench::Clock::now() - start).count();
    const double cpu = 100 * (bench::ProcessCpuSeconds() - cpuBefore) / wall;
    const double followerCpu = 100 * (FollowerCpuSeconds() - followerBefore) / wall;
    pacer.join();
    writer.reset();

    const std::vector<double> shown(lags.begin() + std::ptrdiff_t(before), lags.end());
    const double median = Percentile(shown, 0.5);
    const double p99 = Percentile(shown, 0.99);
    const double worst = shown.empty() ? 0 : *std::max_element(shown.begin(), shown.end());
    std::printf("%8.0f/s  flush %4d ms  sync %6d ms  %8llu written  %8zu shown  lag median %7.2f ms  p99 "
                "%7.2f ms  worst "
                "%7.2f ms  CPU %5.1f%% (follower %4.1f%%)\n",
                rate, settings.flushMs, settings.syncMs, static_cast<unsigned long long>(count), shown.size(),
                median, p99, worst, cpu, followerCpu);
    const std::string key = "follow.flush" + std::to_string(settings.flushMs) + ".rate" +
                            std::to_string(static_cast<long long>(rate)) + ".";
    bench::Figure(key + "shown_ratio", count > 0 ? double(shown.size()) / double(count) : 0);
    bench::Figure(key + "lag_median_ms", median);
    bench::Figure(key + "lag_p99_ms", p99);
    bench::Figure(key + "lag_worst_ms", worst);
    bench::Figure(key + "cpu_percent", cpu);
    bench::Figure(key + "follower_cpu_percent", followerCpu);
    form.findChild<QAction*>(QStringLiteral("followRecordings"))->trigger();
    bench::RemoveRecordings(folder);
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
        if (std::strcmp(argv[i], "--rates") == 0)
            settings.rates = bench::ParseRates(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            settings.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--flush") == 0)
            settings.flushMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--sync") == 0)
            settings.syncMs = std::atoi(argv[i + 1]);
    }
    for (const double rate : settings.rates)
        RunRate(rate, settings, recordings.Folder());
    return 0;
}
