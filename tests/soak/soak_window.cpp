// Soaks the real window in a hostile feed: random datagrams of every length and byte, poured in by the
// sender tool while a probe watches the UI thread and the process's memory; then a few known datagrams
// whose effect on every view is worked out from the feed's rules; then a close while datagrams still
// pour in, ending through the event loop as the program itself does. Prints a report and exits non-zero
// when any check fails. Not a ctest test: scripts/soak.sh runs it.

#include "tests/soak/FeedTally.h"
#include "tests/soak/SoakSupport.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "console/ConsoleView.h"
#include "feed/TextRules.h"
#include "tests/app/WindowControls.h"
#include "ticker/Ticker.h"
#include "widgets/FeedText.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

using app::MainWindow;
using console::ConsoleView;

using namespace std::string_literals;

namespace {

// The defaults of a run without arguments; ParseOptions overwrites those named on the command
// line.
struct Options {
    std::uint64_t seed = 1;
    std::uint64_t count = 20000;
    double rate = 0; // the sender's as-fast-as-possible
    QString feedProgram;
    double maxStallMs = 1000;
    double maxAnswerMs = 1000;
    int hangMs = 30000;
    // Peak resident memory may exceed the idle window by this much plus a multiple of the text the views
    // hold: the history keeps every bulletin by design, so only its growth beyond its text is suspect.
    double memorySlackMiB = 96;
    double memoryPerTextByte = 6;
    bool tally = true;
    int closeFloodMs = 1500;
};

const char* const kUsage =
    "usage: soak_window [--seed N] [--count N] [--rate N] [--feed PATH] [--max-stall-ms MS]\n"
    "                   [--max-answer-ms MS] [--hang-ms MS] [--memory-slack-mib MIB]\n"
    "                   [--memory-per-text-byte N] [--no-tally] [--close-flood-ms MS]\n";

std::optional<Options> ParseOptions(const QStringList& arguments)
{
    Options options;
    const QString besideUs =
        QDir(QCoreApplication::applicationDirPath()).filePath("../../tools/sender/dravik-feed");
    options.feedProgram = qEnvironmentVariable("DRAVIK_FEED", besideUs);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == "--no-tally") {
            options.tally = false;
            continue;
        }
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments[++i];
        bool ok = true;
        if (name == "--seed")
            options.seed = value.toULongLong(&ok);
        else if (name == "--count")
            options.count = value.toULongLong(&ok);
        else if (name == "--rate")
            options.rate = value.toDouble(&ok);
        else if (name == "--feed")
            options.feedProgram = value;
        else if (name == "--max-stall-ms")
            options.maxStallMs = value.toDouble(&ok);
        else if (name == "--max-answer-ms")
            options.maxAnswerMs = value.toDouble(&ok);
        else if (name == "--hang-ms")
            options.hangMs = value.toInt(&ok);
        else if (name == "--memory-slack-mib")
            options.memorySlackMiB = value.toDouble(&ok);
        else if (name == "--memory-per-text-byte")
            options.memoryPerTextByte = value.toDouble(&ok);
        else if (name == "--close-flood-ms")
            options.closeFloodMs = value.toInt(&ok);
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    return options;
}

// The last resort when there is no display: the program must still run, only not on a screen.
void ChoosePlatform()
{
    // Has to run before the QApplication is made, because Qt chooses its platform plugin there. A
    // platform already set in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The format must hold exactly one conversion, for a double; the result is cut at 63 characters.
std::string Printf(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Number(std::uint64_t value)
{
    return std::to_string(value);
}

std::string MiB(long kib)
{
    return Printf("%.1f MiB", double(kib) / 1024.0);
}

// Line breaks as a plain text view reads them: CR LF, a lone CR or a lone LF. Written out here rather
// than taken from the log's own code, so a fault there cannot hide in the expectation.
std::vector<std::string> SplitAtLineBreaks(const std::string& text)
{
    // Starts with one line, so empty text gives one empty line and a break at the very end gives
    // an empty last line. "a\r\nb\n\nc\rd" gives five: "a", "b", "", "c" and "d".
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// The history's size, and its first `lines` lines each with its line break: a flood leaves far too much
// history to copy all of it as one text.
struct HistorySize {
    long long characters = 0;
    long long lines = 0;
    long long bytes = 0; // what the characters take as the view keeps them: one byte each
};

HistorySize SizeOfHistory(const ConsoleView& history)
{
    HistorySize size;
    const logmodel::LogLines& lines = history.Lines();
    size.lines = lines.ShownLines();
    for (int line = 0; line < lines.ShownLines(); ++line)
        size.characters += static_cast<long long>(lines.Line(line).size()) + 1;
    size.bytes = size.characters;
    return size;
}

QString TopOfHistory(const ConsoleView& history, int lines)
{
    QString top;
    const logmodel::LogLines& text = history.Lines();
    for (int line = 0; line < lines && line < text.ShownLines(); ++line)
        top += widgets::ForMultiLineView(text.Line(line)) + u'\n';
    return top;
}

// What the sender prints last: "N datagrams sent (B bytes), F failed, ...".
struct SenderSummary {
    bool found = false;
    std::uint64_t sent = 0;
    std::uint64_t bytes = 0;
    std::uint64_t failed = 0;
    QString line;
};

// When no such line is in the output, found stays false and the numbers stay 0, so callers must
// look at found before they take a 0 for a count.
SenderSummary ParseSummary(const QString& output)
{
    SenderSummary summary;
    static const QRegularExpression pattern(
        QStringLiteral(R"((\d+) datagrams sent \((\d+) bytes\), (\d+) failed[^\n]*)"));
    const QRegularExpressionMatch match = pattern.match(output);
    if (!match.hasMatch())
        return summary;
    summary.found = true;
    summary.sent = match.captured(1).toULongLong();
    summary.bytes = match.captured(2).toULongLong();
    summary.failed = match.captured(3).toULongLong();
    summary.line = match.captured(0);
    return summary;
}

// Figures are for the reader alone, while checks decide the exit status. Each line is flushed at
// once because the watchdog may end the process without flushing stdout.
class Report {
public:
    void Figure(const std::string& name, const std::string& value)
    {
        std::printf("soak: %-34s %s\n", name.c_str(), value.c_str());
        std::fflush(stdout);
    }
    void Check(bool ok, const std::string& what)
    {
        std::printf("soak: %s %s\n", ok ? "PASS" : "FAIL", what.c_str());
        std::fflush(stdout);
        if (!ok)
            ++failed_;
        ++checks_;
    }
    int Failed() const { return failed_; }
    int Checks() const { return checks_; }

private:
    int failed_ = 0;
    int checks_ = 0;
};

// Runs the whole soak from inside the window's event loop. The order is Attach, the event loop,
// LoopEnded while the window still exists, then Finish once it is gone. The object has to outlive
// the window, whose beep handler points back to it.
class Soak {
public:
    explicit Soak(Options options) : options_(std::move(options)) {}

    void Attach(MainWindow& form)
    {
        form_ = &form;
        ui_.emplace(form);
        // Counted on the way to the real sound, so every bulletin is still heard.
        form.SetBeep([this] {
            ++beeps_;
            QApplication::beep();
        });
        watchdog_ = std::make_unique<soak::Watchdog>(qApp, options_.hangMs);
        // A zero timer fires only once the event loop runs, so Attach returns first and every
        // phase runs inside that loop, which the final close is then able to end.
        QTimer::singleShot(0, qApp, [this] { Run(); });
    }

    // Called between the end of the loop and the window's destruction, so the time taken here
    // starts the shutdown measurement and the second flood's state is the one at that moment.
    void LoopEnded(int code)
    {
        loopCode_ = code;
        loopEnded_ = soak::Clock::now();
        closeFloodRunning_ = closeFlood_.state() == QProcess::Running;
    }

    int Finish();

private:
    void Run();
    bool StartListening();
    void Flood();
    void Drain();
    void CheckMemory();
    void CheckTally();
    void CheckFinalDatagrams();
    void CheckResponsive();
    void CloseUnderFlood();

    void Sample();
    // The log's revision stands in for the number of entries appended. It runs on through all
    // phases, so callers take the difference between two readings.
    std::uint64_t LogAppends() const { return ui_->trafficLog->Lines().Revision(); }
    QStringList SenderArguments(std::uint64_t seed) const;
    void KeepSocketFromChild(QProcess& process) const;

    Options options_;
    Report report_;
    MainWindow* form_ = nullptr;
    // Empty until Attach, as the controls can only be looked up in a window that exists.
    std::optional<WindowControls> ui_;
    std::unique_ptr<soak::Watchdog> watchdog_;
    soak::LatenessProbe* probe_ = nullptr;
    int port_ = 0;

    std::uint64_t beeps_ = 0;
    long baselineKiB_ = 0;
    long peakKiB_ = 0;
    long floodHwmKiB_ = 0;
    int peakLogLines_ = 0;
    int finalLogLines_ = 0;
    long long historyCharacters_ = 0;
    long long historyLines_ = 0;
    long peakQueuedBytes_ = 0;

    // The flood's figures.
    SenderSummary sent_;
    std::uint64_t floodBeeps_ = 0;
    std::uint64_t floodAppends_ = 0;
    long lost_ = 0;
    double floodSeconds_ = 0;
    double worstStallMs_ = 0;
    double p99LatenessMs_ = 0;
    double worstAnswerMs_ = 0;

    // A member, not a local, because this sender has to go on pouring after CloseUnderFlood
    // returns, while the window closes; Finish ends it.
    QProcess closeFlood_;
    bool closeFloodRunning_ = false;
    int loopCode_ = -1;
    soak::Clock::time_point loopEnded_{};
};

// What both floods have in common; each caller adds how many datagrams to send and how fast.
QStringList Soak::SenderArguments(std::uint64_t seed) const
{
    return {"--random", "--seed", QString::number(seed), "--port", QString::number(port_)};
}

void Soak::KeepSocketFromChild(QProcess& process) const
{
    // The socket layer does not open its socket close-on-exec, so a sender started while the window
    // listens would hold the window's socket open after the window has closed it.
    const int descriptor = soak::DescriptorOfUdpPort(port_);
    // Runs in the child between fork and exec, where the descriptor has the same number as here.
    // Closing it there leaves the window's own copy open. The lookup is done beforehand in the
    // parent because little more than plain system calls is allowed at that point.
    process.setChildProcessModifier([descriptor] {
        if (descriptor >= 0)
            ::close(descriptor);
    });
}

// Called every 100 ms during the flood and once after it. It only ever raises the peaks, which
// Flood and Finish report.
void Soak::Sample()
{
    peakKiB_ = std::max(peakKiB_, soak::StatusKiB("VmRSS"));
    peakLogLines_ = std::max(peakLogLines_, ui_->trafficLog->LineCount());
    peakQueuedBytes_ = std::max(peakQueuedBytes_, soak::UdpSocketOnPort(port_).queuedBytes);
}

// The phases build on each other: the tally needs the flood's counts, and the final datagrams need
// a drained socket. If listening fails they are all skipped, yet the window is still closed, as
// otherwise the event loop would never end.
void Soak::Run()
{
    MainWindow& form = *form_;
    report_.Figure("platform", QGuiApplication::platformName().toStdString());
    soak::RunUntil([&] { return form.windowHandle() != nullptr && form.windowHandle()->isExposed(); }, 10000);
    report_.Check(form.isVisible(), "the window is shown");

    if (StartListening()) {
        Flood();
        if (options_.tally)
            CheckTally();
        CheckFinalDatagrams();
        CheckResponsive();
    }
    CloseUnderFlood();
}

// Works the window's own controls as a user would. The button's state and the kernel's socket
// table must both agree, so a window that merely claims to listen fails.
bool Soak::StartListening()
{
    MainWindow& form = *form_;
    const WindowControls& ui = *ui_;
    port_ = soak::FreeUdpPort();
    ui.portEdit->setText(QString::number(port_));
    ui.startButton->click();
    const bool listening = ui.stopButton->isEnabled() && soak::UdpSocketOnPort(port_).found;
    report_.Figure("port", std::to_string(port_));
    report_.Check(listening, "Start listens on the port put into the port box (status: \"" +
                                 form.StatusText().toStdString() + "\")");
    return listening;
}

void Soak::Flood()
{
    // The idle window after start-up is the yardstick for memory.
    soak::RunFor(1000);
    // The peak starts at the idle figure, so the samples measure growth from here on.
    baselineKiB_ = peakKiB_ = soak::StatusKiB("VmRSS");
    // The kernel counts drops over the socket's whole life, so the flood's share is the difference
    // from this reading.
    const long dropsBefore = soak::UdpSocketOnPort(port_).drops;
    const std::uint64_t appendsBefore = LogAppends();

    probe_ = new soak::LatenessProbe(qApp);
    // Forgets slow answers from start-up, so that the worst one reported belongs to the flood.
    watchdog_->Reset();
    QTimer sampler;
    sampler.setInterval(100);
    QObject::connect(&sampler, &QTimer::timeout, qApp, [this] { Sample(); });
    sampler.start();

    const auto start = soak::Clock::now();
    QTimer progress;
    progress.setInterval(10000);
    QObject::connect(&progress, &QTimer::timeout, qApp, [&] {
        const auto socket = soak::UdpSocketOnPort(port_);
        std::fprintf(
            stderr,
            "soak: %4.0f s: %llu bulletins, %llu log entries, %ld dropped, %s resident, log %d lines, "
            "worst stall %.1f ms\n",
            soak::MillisecondsSince(start) / 1000, static_cast<unsigned long long>(beeps_),
            static_cast<unsigned long long>(LogAppends() - appendsBefore), socket.drops - dropsBefore,
            MiB(soak::StatusKiB("VmRSS")).c_str(), ui_->trafficLog->LineCount(), probe_->WorstMilliseconds());
    });
    progress.start();

    QProcess sender;
    QStringList arguments = SenderArguments(options_.seed);
    arguments << "--count" << QString::number(options_.count) << "--rate" << QString::number(options_.rate);
    report_.Figure("sender", (options_.feedProgram + " " + arguments.join(' ')).toStdString());
    KeepSocketFromChild(sender);
    sender.start(options_.feedProgram, arguments);
    const bool started = sender.waitForStarted(10000);
    // A sender that did not start is not waited for, but the steps below still run, so the report
    // has its figures and the missing summary fails its own check.
    report_.Check(started, "the sender starts");
    // Generous: a sender pacing itself is due at count / rate; one unpaced manages some thousands a second.
    const double dueSeconds =
        options_.rate > 0 ? double(options_.count) / options_.rate : double(options_.count) / 2000;
    // RunUntil keeps the event loop turning, so the window goes on reading while this waits. With
    // the default 20,000 unpaced datagrams the sender is due after 10 s and is given 10 × 3 + 120
    // = 150 s.
    const bool finished = started && soak::RunUntil([&] { return sender.state() == QProcess::NotRunning; },
                                                    int(dueSeconds * 3000) + 120000);
    if (!finished && started) {
        // Finished stays false after the kill, so the check below fails even if a summary was
        // printed.
        sender.kill();
        sender.waitForFinished();
    }
    floodSeconds_ = soak::MillisecondsSince(start) / 1000;
    progress.stop();

    // The sender's summary is read from its standard error, after it has ended, so the last line
    // is complete.
    const QString output = QString::fromLocal8Bit(sender.readAllStandardError());
    sent_ = ParseSummary(output);
    report_.Check(finished && sender.exitStatus() == QProcess::NormalExit && sent_.found,
                  "the sender ran to its end and reported (" + output.trimmed().toStdString() + ")");

    // Has to come before the counts are taken: a datagram still waiting in the socket's queue is
    // neither lost nor seen, and the tally would miss it.
    Drain();
    sampler.stop();
    // One last sample after the timer has stopped, for what the views and the memory reached at
    // the end of the drain.
    Sample();
    lost_ = soak::UdpSocketOnPort(port_).drops - dropsBefore;
    floodBeeps_ = beeps_;
    floodAppends_ = LogAppends() - appendsBefore;
    // Copied into members here because the watchdog goes on measuring in later phases and Finish
    // prints the flood's own figures.
    worstStallMs_ = probe_->WorstMilliseconds();
    p99LatenessMs_ = probe_->P99Milliseconds();
    worstAnswerMs_ = watchdog_->WorstAnswerMilliseconds();
    report_.Check(worstStallMs_ <= options_.maxStallMs,
                  "the UI thread was never kept from its loop for more than " +
                      Printf("%.0f ms", options_.maxStallMs) + " (worst " + Printf("%.1f ms", worstStallMs_) +
                      ")");
    // A second view of the same thread: the probe measures how late the loop itself runs, this one
    // how long another thread's call waits in its queue.
    report_.Check(worstAnswerMs_ <= options_.maxAnswerMs,
                  "queued calls from another thread were answered within " +
                      Printf("%.0f ms", options_.maxAnswerMs) + " during the flood (slowest " +
                      Printf("%.1f ms", worstAnswerMs_) + ")");
    CheckMemory();
}

void Soak::CheckMemory()
{
    const HistorySize history = SizeOfHistory(*ui_->history);
    historyCharacters_ = history.characters;
    historyLines_ = history.lines;
    const logmodel::LogLines& log = ui_->trafficLog->Lines();
    long long logBytes = 0;
    for (int line = 0; line < log.ShownLines(); ++line)
        logBytes += static_cast<long long>(log.Line(line).size()) + 1;
    // What the views must hold: the history as its view keeps it, the log as 8-bit lines.
    const double textKiB = (double(history.bytes) + double(logBytes)) / 1024;
    const double allowedKiB = options_.memorySlackMiB * 1024 + options_.memoryPerTextByte * textKiB;
    // The high-water mark catches what the samples miss between them.
    floodHwmKiB_ = soak::StatusKiB("VmHWM");
    const double growthKiB = double(std::max(peakKiB_, floodHwmKiB_) - baselineKiB_);
    report_.Figure("resident memory idle / peak / VmHWM",
                   MiB(baselineKiB_) + " / " + MiB(peakKiB_) + " / " + MiB(floodHwmKiB_));
    report_.Figure("text held by the views", Printf("%.1f MiB", textKiB / 1024));
    report_.Check(growthKiB <= allowedKiB, "resident memory grew by " + Printf("%.1f MiB", growthKiB / 1024) +
                                               ", within " + Printf("%.0f MiB", options_.memorySlackMiB) +
                                               " and " + Printf("%.0f", options_.memoryPerTextByte) +
                                               " bytes per byte of text the views hold (" +
                                               Printf("%.1f MiB", allowedKiB / 1024) + ")");
}

// Waits for the window to catch up with the sender. It adds a check to the report only on failure,
// so the total number of checks can differ between runs.
void Soak::Drain()
{
    // Taken when the socket's queue is empty and the views have stopped changing for a while.
    std::uint64_t seenBeeps = beeps_;
    std::uint64_t seenAppends = LogAppends();
    auto changed = soak::Clock::now();
    const bool drained = soak::RunUntil(
        [&] {
            if (beeps_ != seenBeeps || LogAppends() != seenAppends) {
                seenBeeps = beeps_;
                seenAppends = LogAppends();
                changed = soak::Clock::now();
            }
            // An empty queue alone is not enough, since a datagram may have left the socket
            // without having reached the views. Each new beep or log entry restarts the 300 ms of
            // quiet.
            return soak::UdpSocketOnPort(port_).queuedBytes == 0 && soak::MillisecondsSince(changed) > 300;
        },
        60000);
    if (!drained)
        report_.Check(false, "the socket's queue drains within a minute of the sender's end");
}

// Compares what the window counted with what the same seed should have produced, allowing for
// datagrams that were lost on the way.
void Soak::CheckTally()
{
    // The worker leaves the UI thread to its loop, so the watchdog keeps hearing from it.
    auto work = std::async(std::launch::async,
                           [this] { return soak::TallyRandomFeed(options_.seed, options_.count); });
    // Turns the event loop until the worker is done, for up to an hour. Calling get straight away
    // would block the UI thread and let the watchdog end the run.
    soak::RunUntil([&] { return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                   3600000);
    const soak::FeedTally tally = work.get();
    report_.Figure("feed: readable / oversize",
                   Number(tally.datagrams - tally.oversize) + " / " + Number(tally.oversize));
    report_.Figure("feed: bulletins / log entries",
                   Number(tally.bulletins) + " / " + Number(tally.logEntries));
    report_.Figure("window: beeps / log entries", Number(floodBeeps_) + " / " + Number(floodAppends_));

    // Every datagram the socket refused or the sender could not send may have been one of either kind.
    const std::uint64_t missing = std::uint64_t(std::max(0L, lost_)) + sent_.failed;
    auto within = [&](std::uint64_t seen, std::uint64_t expected) {
        // With 500 expected and 3 missing, 497 to 500 pass. One too many fails even after losses,
        // since a loss cannot add a beep. Adding on the left avoids expected - missing, which
        // would wrap below zero.
        return seen <= expected && seen + missing >= expected;
    };
    const std::string range = missing == 0 ? "exactly" : "to within the " + Number(missing) + " lost";
    report_.Check(within(floodBeeps_, tally.bulletins), "one beep per bulletin of the feed, " + range);
    report_.Check(within(floodAppends_, tally.logEntries),
                  "one log entry per \"!\" datagram of the feed, " + range);
}

void Soak::CheckFinalDatagrams()
{
    MainWindow& form = *form_;
    const WindowControls& ui = *ui_;
    const std::string bulletin =
        "news <img src=x> /M80 Markets /Q04 <b>Stocks</b> rise &amp; fall EK/,12:00 /7121 Close\t<i>end</i>";
    const std::string logged = "final log line" + std::string(32, '.') + "!" + "--------" +
                               "first <img src=x> A\n\nB\0after NUL\r\nsecond\n\nthird\rfourth </b>"s;
    const std::string plain = "plain final datagram <b>not bold</b> &amp; <script>x</script> done";
    const std::string expectedBulletin = feed::RewriteBulletin(bulletin);
    const std::string expectedEntry = feed::CutLogTail(feed::ReduceLineFeeds(logged));
    const std::vector<std::string> entryLines = SplitAtLineBreaks(expectedEntry);
    const QString expectedEcho = widgets::ForSingleLineView(plain);

    const std::uint64_t beepsBefore = beeps_;
    const std::uint64_t appendsBefore = LogAppends();
    soak::LoopbackSender sender;
    const bool sent = sender.Send(port_, bulletin) && sender.Send(port_, logged) && sender.Send(port_, plain);
    report_.Check(sent, "the final datagrams are sent");
    const bool echoed = soak::RunUntil([&] { return ui.echoEdit->text() == expectedEcho; }, 5000);
    // One more frame, so every view has caught up with the last datagram.
    soak::RunFor(100);

    report_.Check(echoed, "the echo box shows the last datagram as received, markup as text");
    report_.Check(form.StatusText().isEmpty(), "the status line is empty after a good datagram (\"" +
                                                   form.StatusText().toStdString() + "\")");
    report_.Check(beeps_ - beepsBefore == 1,
                  "the one bulletin beeps once (" + Number(beeps_ - beepsBefore) + ")");
    report_.Check(ui.ticker->Text() == widgets::DecodeWindows1252(expectedBulletin),
                  "the ticker shows the rewritten bulletin");
    const QString historyTop = widgets::ForMultiLineView(expectedBulletin) + "\n\n";
    report_.Check(TopOfHistory(*ui.history, int(historyTop.count(u'\n'))) == historyTop,
                  "the history starts with the rewritten bulletin and an empty line");

    report_.Check(LogAppends() - appendsBefore == 1, "only the \"!\" datagram reaches the log (" +
                                                         Number(LogAppends() - appendsBefore) + " entries)");
    const logmodel::LogLines& log = ui.trafficLog->Lines();
    const int count = log.LineCount();
    bool tailMatches = count >= int(entryLines.size()) && log.ShownLines() == count + 1 &&
                       log.Line(log.ShownLines() - 1).empty();
    for (std::size_t i = 0; tailMatches && i < entryLines.size(); ++i)
        tailMatches = log.Line(count - int(entryLines.size()) + int(i)) == entryLines[i];
    report_.Check(tailMatches, "the log ends with the reduced tail of the \"!\" datagram, " +
                                   std::to_string(entryLines.size()) + " lines, NUL kept");
    const QString shown = ui.trafficLog->toPlainText();
    report_.Check(
        shown.endsWith(widgets::ForMultiLineView(expectedEntry).replace("\r\n", "\n").replace('\r', '\n') +
                       "\n"),
        "the log's text ends with that entry as shown");

    finalLogLines_ = count;
    report_.Figure("log lines (final)", std::to_string(count));
    report_.Figure("log lines (most during the flood)", std::to_string(peakLogLines_));
    report_.Check(count <= logmodel::LogLines::TrimThreshold + int(entryLines.size()),
                  "the log holds at most 10,000 lines and the newest entry's " +
                      std::to_string(entryLines.size()));
    // No entry is longer than 512 characters, so none can have more than 513 lines.
    report_.Check(peakLogLines_ <= logmodel::LogLines::TrimThreshold + 513,
                  "the log never held more than 10,000 lines and one entry's during the flood");
}

void Soak::CheckResponsive()
{
    // Asked from another thread, as the socket layer or the desktop would.
    std::atomic<bool> answered{false};
    const auto asked = soak::Clock::now();
    // The loop is turned while the other thread posts its call, so the measured time covers the
    // posting, the wake-up of the loop and the call itself.
    std::thread asker([&] {
        QMetaObject::invokeMethod(
            qApp, [&] { answered = true; }, Qt::QueuedConnection);
    });
    soak::RunUntil([&] { return answered.load(); }, 5000);
    asker.join();
    const double tookMs = soak::MillisecondsSince(asked);
    report_.Check(answered && tookMs <= 1000,
                  "a queued call is answered within 1 s after the flood (" + Printf("%.1f ms", tookMs) + ")");
}

// Starts an endless sender, waits for proof that its datagrams arrive and closes the window in the
// middle of them. Without a listening window there is no second flood, and the check in Finish
// that it was still pouring fails too.
void Soak::CloseUnderFlood()
{
    if (port_ != 0 && ui_->stopButton->isEnabled()) {
        // The next seed makes this a different feed from the first flood's.
        QStringList arguments = SenderArguments(options_.seed + 1);
        arguments << "--loop"
                  << "--rate"
                  << "0";
        KeepSocketFromChild(closeFlood_);
        closeFlood_.start(options_.feedProgram, arguments);
        const std::uint64_t before = beeps_;
        // A started process proves little; a beep beyond the earlier count shows that its
        // datagrams get through to the window.
        const bool pouring =
            closeFlood_.waitForStarted(10000) && soak::RunUntil([&] { return beeps_ > before; }, 10000);
        soak::RunFor(options_.closeFloodMs);
        report_.Check(pouring,
                      "a second flood pours in before the close (" + Number(beeps_ - before) + " bulletins)");
    }
    // Set before the close is posted, so the deadline covers the close itself, the end of the loop
    // and the window's destruction. It also stops the queued calls, which nobody would answer once
    // the loop has ended.
    watchdog_->ExpectEndWithin(options_.hangMs, "the window did not close, end its loop and go within " +
                                                    std::to_string(options_.hangMs) + " ms");
    // From the loop itself, as a click on the frame's close button arrives.
    QTimer::singleShot(0, form_, [this] { form_->close(); });
}

// Runs after the window is destroyed, so the controls in ui_ must not be touched here; the figures
// printed were copied into members while it lived.
int Soak::Finish()
{
    form_ = nullptr;
    // Taken first, so that stopping the second sender, which may take up to 10 s, does not count
    // as the window's shutdown.
    const double shutdownMs =
        std::chrono::duration<double, std::milli>(soak::Clock::now() - loopEnded_).count();
    // Comes before the wait for the sender, which could otherwise run into the shutdown deadline.
    watchdog_->Disarm();
    // Looked up while the second sender may still run. Had that sender inherited the window's
    // socket, it would still be found here, which is why KeepSocketFromChild closes the child's
    // copy.
    const bool socketGone = port_ == 0 || !soak::UdpSocketOnPort(port_).found;
    if (closeFlood_.state() == QProcess::Running) {
        closeFlood_.terminate();
        closeFlood_.waitForFinished(10000);
    }
    // Without a summary the number of datagrams shown is 0, but the check itself rests on the
    // state noted in LoopEnded.
    const SenderSummary closeSent = ParseSummary(QString::fromLocal8Bit(closeFlood_.readAllStandardError()));

    report_.Check(loopCode_ == 0,
                  "closing the window ends the event loop with code 0 (" + std::to_string(loopCode_) + ")");
    report_.Check(closeFloodRunning_,
                  "datagrams were still pouring in when the loop ended and the window went (" +
                      Number(closeSent.sent) + " sent by the second flood)");
    report_.Check(socketGone, "the window's socket is closed once the window is gone");
    report_.Figure("shutdown (loop end to window gone)", Printf("%.1f ms", shutdownMs));

    const long hwm = soak::StatusKiB("VmHWM");
    // The flood's time is 0 when listening failed and no flood ran; the tiny minimum keeps the
    // rate from dividing by zero.
    const double seconds = std::max(floodSeconds_, 1e-9);
    std::printf("\nsoak report, seed %llu\n", static_cast<unsigned long long>(options_.seed));
    std::printf("  sent            %llu datagrams, %llu bytes, %llu failed to send, in %.1f s (%.0f/s)\n",
                static_cast<unsigned long long>(sent_.sent), static_cast<unsigned long long>(sent_.bytes),
                static_cast<unsigned long long>(sent_.failed), floodSeconds_, double(sent_.sent) / seconds);
    std::printf("  lost            %ld (refused by the socket's full queue, kernel count)\n", lost_);
    // Reckoned in signed numbers, so that more drops than sent datagrams would show as a negative
    // figure rather than wrap to a huge one.
    std::printf("  taken           %lld (sent less lost)\n", static_cast<long long>(sent_.sent) - lost_);
    std::printf("  seen in views   %llu beeps, %llu log entries\n",
                static_cast<unsigned long long>(floodBeeps_), static_cast<unsigned long long>(floodAppends_));
    std::printf("  UI thread       worst stall %.1f ms, p99 lateness %.1f ms, slowest queued call %.1f ms\n",
                worstStallMs_, p99LatenessMs_, worstAnswerMs_);
    std::printf(
        "  memory          idle %s; during the flood: peak VmRSS %s (sampled), VmHWM %s; VmHWM at the "
        "end %s\n",
        MiB(baselineKiB_).c_str(), MiB(peakKiB_).c_str(), MiB(floodHwmKiB_).c_str(), MiB(hwm).c_str());
    std::printf("  socket queue    at most %ld bytes waiting\n", peakQueuedBytes_);
    std::printf("  log             %d lines at the end, %d at most\n", finalLogLines_, peakLogLines_);
    std::printf("  history         %lld characters in %lld lines\n", historyCharacters_, historyLines_);
    std::printf("  checks          %d of %d passed\n", report_.Checks() - report_.Failed(), report_.Checks());
    std::fflush(stdout);
    return report_.Failed() == 0 ? 0 : 1;
}

} // namespace

// Exits with 0 when all checks pass, 1 when one fails and 2 for wrong arguments; the watchdog ends
// a hung run with 3.
int main(int argc, char** argv)
{
    ChoosePlatform();
    QApplication application(argc, argv);
    app::Identify();
    const std::optional<Options> options = ParseOptions(QCoreApplication::arguments());
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Made before the window and outside its block, so that it is still there when the window has
    // gone.
    Soak soak(*options);
    {
        MainWindow form;
        form.show();
        soak.Attach(form);
        const int code = QApplication::exec();
        // Stands inside the block on purpose: the window is destroyed at the closing brace, and
        // the time from here to Finish is the shutdown time reported.
        soak.LoopEnded(code);
    }
    return soak.Finish();
}
