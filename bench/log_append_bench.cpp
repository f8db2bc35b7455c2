// What one append to the traffic log costs when the log is nearly empty and when it is at its cap, where
// every append also trims a line from the top. A log that costs more per append the fuller it gets would
// fall behind exactly when the feed has been running longest.

#include "bench/BenchSupport.h"

#include "console/ConsoleView.h"
#include "console/TrafficLogDocument.h"
#include "logmodel/LogLines.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kLineWidth = 512;
constexpr int kSmallLog = 10;
constexpr int kCapLines = logmodel::LogLines::TrimThreshold + 1;
// Appends timed together: enough that the clock's own cost is small beside them, few enough that the
// small log stays small.
constexpr int kBatch = 8;
constexpr int kBatches = 20000;

std::vector<std::string> Entries()
{
    // Shaped like the feed's tails; distinct, so no append can be served from the one before.
    std::vector<std::string> entries;
    const std::string phrase = "A12 km 14 traffic steady, 80 km/h; harbour tunnel open; ";
    for (int i = 0; i < 256; ++i) {
        std::string entry = "Bench " + std::to_string(10000000 + i) + ": ";
        while (entry.size() < kLineWidth)
            entry += phrase;
        entry.resize(kLineWidth);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string Lines(int count, const std::vector<std::string>& entries)
{
    std::string text;
    for (int line = 0; line < count; ++line)
        text += entries[std::size_t(line) % entries.size()] + '\n';
    return text;
}

struct Cost {
    double median = 0;
    double mean = 0;
};

/// Nanoseconds per append over many batches, each after `reset`.
template <typename Reset, typename Append>
Cost Measure(const std::vector<std::string>& entries, Reset reset, Append append)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> costs;
    costs.reserve(kBatches);
    std::size_t next = 0;
    for (int round = -kBatches / 10; round < kBatches; ++round) { // the first tenth warms up
        reset();
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            append(entries[next++ % entries.size()]);
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        if (round >= 0)
            costs.push_back(elapsed.count() / kBatch);
    }
    Cost cost;
    for (const double each : costs)
        cost.mean += each / double(costs.size());
    std::nth_element(costs.begin(), costs.begin() + std::ptrdiff_t(costs.size() / 2), costs.end());
    cost.median = costs[costs.size() / 2];
    return cost;
}

void Report(const char* name, const char* key, Cost small, Cost full)
{
    const double ratio = full.median / small.median;
    std::printf("%-26s at %d lines %7.0f ns/append (mean %7.0f), at %d lines %7.0f ns/append (mean %7.0f): "
                "%.2fx\n",
                name, kSmallLog, small.median, small.mean, kCapLines, full.median, full.mean, ratio);
    bench::Figure(std::string(key) + ".small_ns", small.median);
    bench::Figure(std::string(key) + ".cap_ns", full.median);
    bench::Figure(std::string(key) + ".ratio", ratio);
}

} // namespace

int main(int argc, char** argv)
{
    bench::ChoosePlatform();
    QApplication application(argc, argv);
    const std::vector<std::string> entries = Entries();
    const std::string small = Lines(kSmallLog, entries);
    const std::string full = Lines(kCapLines, entries);

    {
        logmodel::LogLines lines;
        const Cost smallCost = Measure(
            entries, [&] { lines = logmodel::LogLines(small); },
            [&](const std::string& e) { lines.Append(e); });
        lines = logmodel::LogLines(full);
        const Cost fullCost = Measure(
            entries, [] {}, [&](const std::string& e) { lines.Append(e); });
        if (lines.LineCount() != kCapLines)
            std::fprintf(stderr, "bench_log_append: the log holds %d lines, not %d\n", lines.LineCount(),
                         kCapLines);
        Report("LogLines::Append", "log_append.lines", smallCost, fullCost);
    }
    {
        // The log as the window holds it, its view not shown: an append's own work, the view's following it
        // included, not the frames it leads to.
        console::TrafficLogDocument log;
        console::ConsoleView view(&log);
        view.resize(473, 435);
        const QString smallText = QString::fromLatin1(small);
        const QString fullText = QString::fromLatin1(full);
        const Cost smallCost = Measure(
            entries, [&] { view.setPlainText(smallText); }, [&](const std::string& e) { log.Append(e); });
        view.setPlainText(fullText);
        const Cost fullCost = Measure(
            entries, [] {}, [&](const std::string& e) { log.Append(e); });
        if (view.LineCount() != kCapLines)
            std::fprintf(stderr, "bench_log_append: the view holds %d lines, not %d\n", view.LineCount(),
                         kCapLines);
        Report("TrafficLogDocument::Append", "log_append.view", smallCost, fullCost);
    }
    return 0;
}
