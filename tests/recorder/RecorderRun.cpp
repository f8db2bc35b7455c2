#include "tests/recorder/RecorderRun.h"

#include "feed/FeedReader.h"
#include "recording/RecordingNotes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::uint32_t MemoryFigure(int socket, int figure)
{
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof memory;
    if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &size) != 0)
        return 0;
    return memory[figure];
}

} // namespace

HeldSocket::HeldSocket(int queueBytes)
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // As root, past the system's cap, as systemd's ReceiveBuffer= asks.
    const int buffer = queueBytes;
    if (::setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    if (::bind(socket_, any, length) == 0 && ::getsockname(socket_, any, &length) == 0)
        port_ = ntohs(address.sin_port);
}

HeldSocket::~HeldSocket()
{
    ::close(socket_);
}

std::uint32_t HeldSocket::Drops() const
{
    return MemoryFigure(socket_, SK_MEMINFO_DROPS);
}

std::uint32_t HeldSocket::QueuedBytes() const
{
    return MemoryFigure(socket_, SK_MEMINFO_RMEM_ALLOC);
}

NotifySocket::NotifySocket(const QString& path) : path_(path)
{
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(),
                std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        qWarning("cannot bind %s: %s", name.constData(), std::strerror(errno));
    notifier_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Read(); });
}

NotifySocket::~NotifySocket()
{
    notifier_.reset();
    ::close(socket_);
}

void NotifySocket::Read()
{
    char message[4096];
    for (ssize_t got; (got = ::recv(socket_, message, sizeof message, 0)) > 0;)
        messages_ << QString::fromUtf8(message, got);
}

QStringList NotifySocket::Messages()
{
    Read();
    return messages_;
}

QString NotifySocket::Status()
{
    const QStringList messages = Messages();
    for (auto message = messages.crbegin(); message != messages.crend(); ++message) {
        for (const QString& line : message->split(u'\n')) {
            if (line.startsWith(QStringLiteral("STATUS=")))
                return line.mid(7);
        }
    }
    return {};
}

std::optional<std::uint64_t> NotifySocket::Kept()
{
    static const QRegularExpression kept(QStringLiteral(": (\\d+) datagrams? kept"));
    const QRegularExpressionMatch match = kept.match(Status());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toULongLong();
}

RecorderRun::RecorderRun(const QString& state, const QString& errors) : state_(state), errors_(errors) {}

RecorderRun::~RecorderRun()
{
    if (pid_ > 0 && !Wait(0)) {
        ::kill(pid_, SIGKILL);
        Wait(30000);
    }
}

bool RecorderRun::Start(const Launch& launch)
{
    std::vector<std::string> arguments;
    if (!launch.through.isEmpty()) {
        for (const QString& argument : launch.through)
            arguments.push_back(argument.toStdString());
    } else if (launch.handed >= 0) {
        // systemd sets LISTEN_PID to the pid the program will have; a shell that execs it keeps its own.
        arguments = {"/bin/sh", "-c", "LISTEN_PID=$$ exec \"$0\" \"$@\""};
    }
    arguments.push_back(DRAVIK_RECORDER_PROGRAM);
    for (const QString& argument : launch.arguments)
        arguments.push_back(argument.toStdString());

    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (!text.starts_with("LISTEN_") && !text.starts_with("NOTIFY_SOCKET=") &&
            !text.starts_with("WATCHDOG_") && !text.starts_with("XDG_STATE_HOME="))
            environment.push_back(text);
    }
    environment.push_back("XDG_STATE_HOME=" + state_.toStdString());
    if (!launch.notify.isEmpty())
        environment.push_back("NOTIFY_SOCKET=" + launch.notify.toStdString());
    if (launch.watchdogUsec)
        environment.push_back("WATCHDOG_USEC=" + std::to_string(*launch.watchdogUsec));
    if (launch.handed >= 0)
        environment.push_back("LISTEN_FDS=1");

    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray errors = QFile::encodeName(errors_);
    posix_spawn_file_actions_addopen(&actions, 2, errors.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (launch.handed >= 0)
        posix_spawn_file_actions_adddup2(&actions, launch.handed, 3);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        qWarning("cannot start %s: %s", argv[0], std::strerror(spawned));
    }
    return spawned == 0;
}

bool RecorderRun::Signal(int signal)
{
    return pid_ > 0 && ::kill(pid_, signal) == 0;
}

std::optional<int> RecorderRun::Wait(int milliseconds)
{
    std::optional<int> code;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) != pid_)
                return false;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            return true;
        },
        milliseconds));
    return code;
}

QByteArray RecorderRun::Errors() const
{
    QFile file(errors_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ReadBack ReadFolder(const QString& folder)
{
    ReadBack read;
    read.files = QDir(folder).entryList({QStringLiteral("*.feed")}, QDir::Files, QDir::Name);
    for (const QString& name : read.files) {
        std::ifstream file(QDir(folder).filePath(name).toStdString(), std::ios::binary);
        feed::FeedReader reader(file);
        bool tornHere = false;
        bool closed = false;
        while (const std::optional<feed::FeedRecord> record = reader.Next()) {
            if (tornHere)
                read.problems << name + ": a record after the torn line";
            closed = false;
            switch (record->kind) {
            case feed::FeedRecord::Kind::Datagram: {
                ++read.datagrams;
                const std::size_t at = record->bytes.find("Bench ");
                const std::uint64_t number =
                    at == std::string::npos ? ~0ull : std::stoull(record->bytes.substr(at + 6, 8));
                if (!read.numbers.insert(number).second)
                    ++read.duplicates;
                break;
            }
            case feed::FeedRecord::Kind::Note:
                read.notes << QString::fromStdString(record->bytes);
                closed = recording::IsClosingLine("\\# " + record->bytes);
                break;
            case feed::FeedRecord::Kind::Damaged:
                read.problems << name + ": " + QString::fromStdString(record->bytes);
                break;
            case feed::FeedRecord::Kind::Torn:
                tornHere = true;
                read.torn << name;
                break;
            }
        }
        if (!closed)
            read.unclosed << name;
    }
    return read;
}
