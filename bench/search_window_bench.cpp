// Search Recordings in the shown window while a feed arrives: the main window listens and records
// 1,000 datagrams a second, and the search window over it searches 1 GiB of recordings (the folder
// bench_search writes, written here when missing) for a rare word and for a common one, three rounds.
// The UI thread's worst lateness during the searches is the window's worst frame stall.
//
//   bench_search_window [--folder DIR] [--rate N] [--seconds S] [--rounds N] [--rare WORD] [--common WORD]
// The feed runs S seconds (default 40), long enough for every search.

#include "bench/BenchSupport.h"
#include "bench/SearchCorpus.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "searchui/ResultModel.h"
#include "searchui/SearchWindow.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>

using app::MainWindow;

namespace {

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MillisecondsSince(bench::Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(bench::Clock::now() - start).count();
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
    std::string folder = "/tmp/dravik-search-bench";
    double rate = 1000;
    int rounds = 3;
    double seconds = 40;
    QString rare = QStringLiteral("kvarnholmen"), common = QStringLiteral("harbour");
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[i + 1];
        else if (std::strcmp(argv[i], "--rate") == 0)
            rate = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rare") == 0)
            rare = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--common") == 0)
            common = QString::fromLocal8Bit(argv[i + 1]);
    }
    bench::WriteSearchCorpus(folder, {});

    bench::ReceiveTally tally;
    MainWindow form(bench::CountingSocketApi(tally));
    bench::ShowAndSettle(form);
    auto* search = new searchui::SearchWindow(QString::fromStdString(folder), &form);
    search->show();
    bench::RunFor(1000);
    const int port = bench::FreeUdpPort();
    if (!bench::StartListening(form, port)) {
        std::fprintf(stderr, "bench_search_window: the window does not listen on port %d\n", port);
        return 1;
    }

    load::LatenessProbe probe;
    auto* query = search->findChild<QLineEdit*>(QStringLiteral("query"));
    std::vector<double> rareMs, firstRowMs;
    double feedOnlyStall = 0, feedOnlyP99 = 0, searchStall = 0, searchP99 = 0;
    int rows = 0;
    bool done = false;
    // Searches one after another while the feed runs: each starts when the one before ended.
    std::vector<QString> plan;
    for (int round = 0; round < rounds; ++round)
        plan.insert(plan.end(), {rare, common});
    std::size_t next = 0;
    bench::Clock::time_point started;
    bool firstRowSeen = false;
    QObject::connect(search->Results(), &QAbstractItemModel::rowsInserted, search, [&] {
        if (!firstRowSeen && next > 0 && plan[next - 1] == common)
            firstRowMs.push_back(MillisecondsSince(started));
        firstRowSeen = true;
    });
    const auto startNext = [&] {
        if (next == plan.size()) {
            searchStall = probe.WorstMilliseconds();
            searchP99 = probe.P99Milliseconds();
            done = true;
            return;
        }
        query->setText(plan[next++]);
        firstRowSeen = false;
        started = bench::Clock::now();
        search->StartSearch();
    };
    QObject::connect(search, &searchui::SearchWindow::searchEnded, search, [&] {
        if (next > 0 && plan[next - 1] == rare)
            rareMs.push_back(MillisecondsSince(started));
        rows = std::max(rows, search->Results()->rowCount());
        startNext();
    });

    // Long enough for every search; the searches' figures are taken when the last one ends.
    const auto count = std::uint64_t(rate * seconds);
    const std::uint64_t before = tally.datagrams;
    const bench::FeedRun feed = bench::RunFeed(bench::GeneratedTraffic(port, rate, count), [&] {
        // Two seconds of the feed alone, then the searches.
        probe.Reset();
        QTimer::singleShot(2000, search, [&] {
            feedOnlyStall = probe.WorstMilliseconds();
            feedOnlyP99 = probe.P99Milliseconds();
            probe.Reset();
            startNext();
        });
    });
    bench::RunUntilQuiet(tally.datagrams, 500, 30000);
    std::printf("feed: sent %llu, handled %llu; searches done: %s; most rows %d\n",
                static_cast<unsigned long long>(feed.sent),
                static_cast<unsigned long long>(tally.datagrams - before), done ? "yes" : "no", rows);
    bench::Figure("search_window.feed_only_stall_ms", feedOnlyStall);
    bench::Figure("search_window.feed_only_stall_p99_ms", feedOnlyP99);
    bench::Figure("search_window.stall_ms", searchStall);
    bench::Figure("search_window.stall_p99_ms", searchP99);
    bench::Figure("search_window.rare_ms", Median(rareMs));
    bench::Figure("search_window.first_row_ms", Median(firstRowMs));
    bench::Figure("search_window.lost", double(feed.sent) - double(tally.datagrams - before));
    return done ? 0 : 1;
}
