#include "bench/BenchSupport.h"

#include "app/FeedSession.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "console/ConsoleView.h"
#include "feed/FeedReader.h"
#include "platform/udp/UdpListener.h"
#include "tests/app/WindowControls.h"
#include "tests/support/UdpSocketTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QWindow>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using app::MainWindow;

namespace bench {

void Figure(const std::string& key, double value)
{
    // Six significant digits, so 1234567 prints as 1.23457e+06. The flush gets each figure out at
    // once even when stdout is a pipe, which is otherwise buffered in blocks.
    std::printf("FIGURE %s %.6g\n", key.c_str(), value);
    std::fflush(stdout);
}

// Must run before the Qt application is constructed, which is when Qt reads the variable. An empty
// DISPLAY counts as none, while a platform the caller has already chosen is left alone.
void ChoosePlatform()
{
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == '\0') && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

namespace {

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// utime + stime of a /proc stat line; the name in parentheses may itself hold spaces or parentheses.
bool StatTimes(const std::string& stat, std::string& name, double& seconds)
{
    // The first opening and the last closing parenthesis bound the name: "7 (a) b) S" gives "a)
    // b".
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    // A file that could not be read arrives as empty text and is turned away here.
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = stat.substr(open + 1, close - open - 1);
    // Skips the parenthesis and the space after it, so the first field read is the state.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // After the name: state is field 3 of the line; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        if (index == 15)
            stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    // The kernel counts in clock ticks: at 100 ticks a second, 250 ticks are 2.5 seconds.
    seconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    return true;
}

// Reads to the end of the stream instead of asking for a size first, because /proc files report a
// size of zero. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// User plus system time of the whole process, including threads that have already ended.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Gives -1 when the process is gone or its line cannot be parsed, so check both readings before
// subtracting them.
double OtherProcessCpuSeconds(long pid)
{
    std::string name;
    double seconds = -1;
    if (!StatTimes(ReadAll("/proc/" + std::to_string(pid) + "/stat"), name, seconds))
        return -1;
    return seconds;
}

// Covers only threads alive at the moment of reading, so the sum can be less than
// ProcessCpuSeconds. The thread id in each label keeps threads of the same name apart.
std::vector<std::pair<std::string, double>> ThreadCpuSeconds()
{
    std::vector<std::pair<std::string, double>> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return threads;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string name;
        double seconds = 0;
        // A thread may end between the directory listing and this read; it is then left out.
        if (StatTimes(ReadAll(std::string("/proc/self/task/") + entry->d_name + "/stat"), name, seconds))
            threads.emplace_back(name + " [" + entry->d_name + "]", seconds);
    }
    closedir(tasks);
    return threads;
}

long UdpDrops(int port)
{
    // -1 means that no socket was found on the port, which differs from a socket with no drops.
    const load::UdpSocketState state = load::UdpSocketOnPort(port);
    return state.found ? state.drops : -1;
}

namespace {

class Counting : public udp::SocketApi {
public:
    Counting(std::unique_ptr<udp::SocketApi> real, ReceiveTally& tally)
        : real_(std::move(real)), tally_(tally)
    {
    }

    int Startup(udp::StartupInfo& info) override { return real_->Startup(info); }
    int OpenSocket(net::Family family, int& socket) override { return real_->OpenSocket(family, socket); }
    int SetNonBlocking(int socket) override { return real_->SetNonBlocking(socket); }
    int EnableBroadcast(int socket) override { return real_->EnableBroadcast(socket); }
    int SetReceiveBuffer(int socket, int bytes) override
    {
        const int error = real_->SetReceiveBuffer(socket, bytes);
        socklen_t length = sizeof tally_.grantedReceiveBuffer;
        getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &tally_.grantedReceiveBuffer, &length);
        return error;
    }
    int EnableArrivalTimes(int socket) override { return real_->EnableArrivalTimes(socket); }
    int EnableDropCounts(int socket) override { return real_->EnableDropCounts(socket); }
    int RestrictToJoinedGroups(int socket, net::Family family) override
    {
        return real_->RestrictToJoinedGroups(socket, family);
    }
    int Bind(int socket, const net::Address& address, std::uint16_t port) override
    {
        return real_->Bind(socket, address, port);
    }
    int JoinGroup(int socket, const net::Group& group) override { return real_->JoinGroup(socket, group); }
    int Receive(int socket, char* buffer, std::size_t capacity, udp::Received& received) override
    {
        const int error = real_->Receive(socket, buffer, capacity, received);
        if (error == 0) {
            const auto now = Clock::now();
            if (tally_.datagrams++ == 0)
                tally_.first = now;
            tally_.last = now;
        }
        return error;
    }
    int ReadQueueState(int socket, udp::QueueState& state) override
    {
        return real_->ReadQueueState(socket, state);
    }
    int TakePendingError(int socket, int& error) override { return real_->TakePendingError(socket, error); }
    int PollReadable(int socket, bool& readable) override { return real_->PollReadable(socket, readable); }
    int Close(int socket) override { return real_->Close(socket); }
    int HostName(std::string& name) override { return real_->HostName(name); }
    std::optional<std::string> FirstIPv4Address(const std::string& host) override
    {
        return real_->FirstIPv4Address(host);
    }
    std::optional<std::uint16_t> UdpServicePort(const std::string& name) override
    {
        return real_->UdpServicePort(name);
    }

private:
    std::unique_ptr<udp::SocketApi> real_;
    ReceiveTally& tally_;
};

} // namespace

// Each call of the returned function makes a new layer that adds to the same tally, which must
// outlive both.
std::function<std::unique_ptr<udp::SocketApi>()> CountingSocketApi(ReceiveTally& tally)
{
    return [&tally] { return std::make_unique<Counting>(udp::MakePosixSocketApi(), tally); };
}

void RunUntilQuiet(const std::uint64_t& count, int quietMs, int timeoutMs)
{
    // The count is a reference that other work advances during the wait. Silence is measured from
    // the last change seen, or from the start: with quietMs 200 and a last change at 350 ms, the
    // wait ends at about 550 ms. The caller is not told whether quiet or the timeout ended it.
    std::uint64_t seen = count;
    auto changed = Clock::now();
    RunUntil(
        [&] {
            const auto now = Clock::now();
            if (count != seen) {
                seen = count;
                changed = now;
            }
            return now - changed >= std::chrono::milliseconds(quietMs);
        },
        timeoutMs);
}

QString FeedProgram()
{
    if (const char* path = std::getenv("DRAVIK_FEED"); path != nullptr && *path != '\0')
        return QString::fromLocal8Bit(path);
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../tools/sender/dravik-feed"));
}

// Waits in a local event loop instead of blocking, so a window in this process goes on receiving
// while the sender runs.
FeedRun RunFeed(const QStringList& arguments, const std::function<void()>& started)
{
    FeedRun run;
    QProcess sender;
    sender.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    QObject::connect(&sender, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&sender, &QProcess::errorOccurred, &loop, &QEventLoop::quit);

    // The children's usage includes only those that have ended and been waited for. The difference
    // is this sender's cost as long as no other child is reaped in between.
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
    sender.start(FeedProgram(), arguments);
    if (!sender.waitForStarted(10000)) {
        std::fprintf(stderr, "bench: cannot start %s\n", qPrintable(FeedProgram()));
        return run;
    }
    if (started)
        started();
    // The sender may finish while the callback runs events. Its quit would then have come before
    // the loop started, and exec would never return.
    if (sender.state() != QProcess::NotRunning)
        loop.exec();
    // Includes the process's start and the callback; senderSeconds is the sender's own figure.
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    run.senderCpuSeconds = Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime) -
                           Seconds(before.ru_stime);

    run.summary = QString::fromLocal8Bit(sender.readAllStandardError()).trimmed();
    static const QRegularExpression pattern(
        QStringLiteral(R"((\d+) datagrams sent \(\d+ bytes\), (\d+) failed, .* in ([0-9.]+) s)"));
    // "1000 datagrams sent (512000 bytes), 0 failed, at will in 2.5 s" gives sent 1000, failed 0
    // and senderSeconds 2.5.
    const QRegularExpressionMatch match = pattern.match(run.summary);
    if (match.hasMatch()) {
        run.sent = match.captured(1).toULongLong();
        run.failed = match.captured(2).toULongLong();
        run.senderSeconds = match.captured(3).toDouble();
        // Needs both a summary and an end without a crash; datagrams that failed to send show only
        // in the failed count.
        run.ok = sender.exitStatus() == QProcess::NormalExit;
    } else {
        std::fprintf(stderr, "bench: the sender said: %s\n", qPrintable(run.summary));
    }
    return run;
}

QStringList GeneratedTraffic(int port, double rate, std::uint64_t count, int bulletinEvery, int size)
{
    QStringList arguments{QStringLiteral("--generate"), QString::number(size),
                          QStringLiteral("--log-marker")};
    if (bulletinEvery > 0)
        arguments << QStringLiteral("--bulletin-every") << QString::number(bulletinEvery);
    // Fixed notation without decimals: the default format would write 1000000 as 1e+06.
    arguments << QStringLiteral("--rate") << QString::number(rate, 'f', 0) << QStringLiteral("--count")
              << QString::number(count) << QStringLiteral("--port") << QString::number(port);
    return arguments;
}

PrivateRecordings::PrivateRecordings() : state_(QDir::tempPath() + QStringLiteral("/dravik-bench-XXXXXX"))
{
    // The variable holds for the whole process and for children started later. If the folder
    // cannot be made, the environment stays as it was.
    if (state_.isValid())
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
    else
        std::fprintf(stderr, "bench: no private folder for the recordings: %s\n",
                     qPrintable(state_.errorString()));
}

QString PrivateRecordings::Folder() const
{
    return app::RecordingFolder();
}

namespace {

QStringList RecordingFiles(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.feed")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

} // namespace

RecordingTally CountRecordings(const QString& folder)
{
    RecordingTally tally;
    static const std::string notKept = " could not be kept: ";
    for (const QString& path : RecordingFiles(folder)) {
        std::ifstream file(QFile::encodeName(path).toStdString(), std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "bench: cannot read %s\n", qPrintable(path));
            continue;
        }
        ++tally.files;
        tally.bytes += std::uint64_t(QFileInfo(path).size());
        // Read as every reader of recordings reads them.
        feed::FeedReader reader(file);
        while (const std::optional<feed::FeedRecord> record = reader.Next()) {
            switch (record->kind) {
            case feed::FeedRecord::Kind::Datagram:
                tally.arrivals += record->arrival ? 1 : 0;
                break;
            case feed::FeedRecord::Kind::Note:
                // "12 datagrams could not be kept: reason"
                if (record->bytes.find(notKept) != std::string::npos)
                    tally.notKept += std::strtoull(record->bytes.c_str(), nullptr, 10);
                break;
            case feed::FeedRecord::Kind::Damaged:
            case feed::FeedRecord::Kind::Torn:
                std::fprintf(stderr, "bench: %s: %s\n", qPrintable(path), record->bytes.c_str());
                break;
            }
        }
    }
    return tally;
}

void RemoveRecordings(const QString& folder)
{
    // Deletes every .feed file directly in the folder, whoever wrote it; subfolders are not
    // entered.
    for (const QString& path : RecordingFiles(folder))
        QFile::remove(path);
}

void ShowAndSettle(MainWindow& form)
{
    form.show();
    // The window handle is null until the native window exists, so it is asked for afresh at each
    // check. After five seconds the run goes on even if the window is not exposed.
    RunUntil([&form] { return form.windowHandle() != nullptr && form.windowHandle()->isExposed(); }, 5000);
    RunFor(500);
}

void FillLogToCap(MainWindow& form)
{
    const WindowControls ui(form);
    constexpr int kLines = logmodel::LogLines::TrimThreshold + 1;
    constexpr int kWidth = 512;
    const QString filler =
        QStringLiteral("A12 km 14 traffic steady, 80 km/h; harbour tunnel open; ").repeated(kWidth / 50 + 1);
    QString text;
    text.reserve(kLines * (kWidth + 1));
    for (int line = 0; line < kLines; ++line) {
        QString entry = QStringLiteral("Preload %1: ").arg(line, 8, 10, QLatin1Char('0')) + filler;
        entry.truncate(kWidth);
        text += entry;
        text += QLatin1Char('\n');
    }
    ui.trafficLog->setPlainText(text);
    RunFor(100);
}

bool StartListening(MainWindow& form, int port)
{
    const WindowControls ui(form);
    ui.portEdit->setText(QString::number(port));
    // The click runs its handler before it returns, so the state read next already shows whether
    // the listener opened.
    ui.startButton->click();
    return form.Session().Listener().State() == udp::ListenerState::Listening;
}

} // namespace bench
