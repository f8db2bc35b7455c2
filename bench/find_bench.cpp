// How long find takes to show its highlights in a full view: from setting the pattern to the end of the
// paint that shows them, timed together, in the shown window's traffic log at its cap (10,001 lines of 512
// characters, no wrap) and its history at its cap (10,000 lines of bulletins, word wrap on), for a pattern
// with many matches and one with none. The find bar is open, as when the operator types in it.
//
//   bench_find [--repeats N]

#include "bench/BenchSupport.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "console/ConsoleView.h"
#include "console/HistoryDocument.h"
#include "feed/DatagramOutcome.h"
#include "feed/FeedRecordLines.h"
#include "tests/app/WindowControls.h"
#include "tests/support/PaintCounter.h"
#include "tools/sender/Generators.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using app::MainWindow;

namespace {

// In every log line and every bulletin, several times over.
const QString kMany = QStringLiteral("harbour");
// In neither.
const QString kNone = QStringLiteral("zanzibar");
// Rounds run before the timed ones, so the first timed one finds the caches as the others do.
constexpr int kWarmUps = 2;

/// Fills the history to its cap with the bulletins of a generated feed, each put there as the window puts
/// a bulletin: its text after the text rules, then an empty line.
void FillHistoryToCap(console::HistoryDocument& history)
{
    const sender::GenerateSettings generate{600, true, 1};
    const std::int64_t now = feed::NowUtcMicros();
    // One line or more each: enough to reach the cap whatever the text rules make of them.
    for (int index = 0; index < logmodel::LogLines::TrimThreshold; ++index) {
        const feed::DatagramOutcome outcome =
            feed::HandleDatagram(sender::GeneratedDatagram(std::uint64_t(index), generate), {});
        history.InsertAtTop(outcome.bulletin + "\r\n\r\n", now + index);
    }
    bench::RunFor(200);
}

struct Timing {
    double median = 0;
    double low = 0;
    double high = 0;
    int matches = 0;
    bool selected = false;
};

/// Milliseconds from SetFindPattern to the end of the repaint that follows it, over `repeats` rounds; each
/// round starts from no pattern, so the whole text is searched every time.
Timing TimeFind(console::ConsoleView& view, const QString& pattern, int repeats)
{
    const load::PaintCounter paints(*view.viewport());
    std::vector<double> times;
    Timing timing;
    for (int round = -kWarmUps; round < repeats; ++round) {
        view.SetFindPattern(QString(), false);
        view.viewport()->repaint();
        bench::RunFor(50); // what clearing left for the event loop is done before the clock starts
        const long long paintsBefore = paints.Count();
        const auto start = bench::Clock::now();
        view.SetFindPattern(pattern, false);
        view.viewport()->repaint();
        const std::chrono::duration<double, std::milli> elapsed = bench::Clock::now() - start;
        if (paints.Count() == paintsBefore)
            std::fprintf(stderr, "bench_find: no paint followed the search for \"%s\"\n",
                         qPrintable(pattern));
        timing.matches = view.MatchCount();
        timing.selected = view.CurrentMatch().has_value();
        if (round >= 0)
            times.push_back(elapsed.count());
    }
    view.SetFindPattern(QString(), false);
    std::sort(times.begin(), times.end());
    timing.median = times.size() % 2 != 0 ? times[times.size() / 2]
                                          : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    timing.low = times.front();
    timing.high = times.back();
    return timing;
}

void Report(console::ConsoleView& view, const char* name, int repeats)
{
    view.OpenFind();
    bench::RunFor(200);
    long long characters = 0;
    for (int line = 0; line < view.LineCount(); ++line)
        characters += static_cast<long long>(view.Lines().Line(line).size());
    std::printf("%s: %d lines, %lld characters, view %dx%d px\n", name, view.LineCount(), characters,
                view.viewport()->width(), view.viewport()->height());
    for (const auto& [pattern, what] : {std::pair{kMany, "many"}, std::pair{kNone, "none"}}) {
        const Timing timing = TimeFind(view, pattern, repeats);
        std::printf("  \"%s\": %d matches%s, to the highlights %.2f ms (median of %d; %.2f-%.2f)\n",
                    qPrintable(pattern), timing.matches, timing.selected ? ", the first selected" : "",
                    timing.median, repeats, timing.low, timing.high);
        bench::Figure(std::string("find.") + name + "." + what + "_ms", timing.median);
    }
    view.CloseFind();
}

} // namespace

int main(int argc, char** argv)
{
    bench::ChoosePlatform();
    QApplication application(argc, argv);
    app::Identify();
    int repeats = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
    }
    std::printf("bench_find on %s\n", qPrintable(QGuiApplication::platformName()));

    MainWindow form;
    const WindowControls ui(form);
    bench::ShowAndSettle(form);
    bench::FillLogToCap(form);
    FillHistoryToCap(*form.findChild<console::HistoryDocument*>());

    Report(*ui.trafficLog, "log", repeats);
    Report(*ui.history, "history", repeats);
    return 0;
}
