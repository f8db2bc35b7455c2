#include "tools/sender/FeedOptions.h"

#include "feed/Quoted.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace sender {

namespace {

// The layout that generated log datagrams keep in front of their text: 46 characters, "!", 8 more.
constexpr std::size_t kLogPrefixSize = 55;
constexpr std::size_t kLogMarkerPosition = 47;
constexpr std::size_t kMarkerSize = 4;

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    if (text.empty() || status != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<double> ParseRate(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || status != std::errc() || stop != end || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// Walks the arguments; an option's value comes after "=" or as the next argument.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

    bool AtEnd() const { return next_ == arguments_.size(); }

    // Splits "--name=value"; false for an argument that is not an option.
    bool NextOption(std::string_view& name)
    {
        std::string_view argument = arguments_[next_++];
        inlineValue_.reset();
        if (!argument.starts_with("-") || argument == "-")
            return false;
        if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
            inlineValue_ = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        name = argument;
        return true;
    }

    bool HasInlineValue() const { return inlineValue_.has_value(); }

    std::optional<std::string_view> Value()
    {
        if (inlineValue_)
            return *std::exchange(inlineValue_, std::nullopt);
        if (AtEnd())
            return std::nullopt;
        return arguments_[next_++];
    }

    std::string_view Previous() const { return arguments_[next_ - 1]; }

private:
    const std::vector<std::string_view>& arguments_;
    std::size_t next_ = 0;
    std::optional<std::string_view> inlineValue_;
};

// What the checks that need every option read want to know beyond the options themselves.
struct Given {
    bool size = false;
    bool maxSize = false;
    bool rate = false;
    int feedChoices = 0;
};

// An IPv6 address holds a colon; a host name or an IPv4 address never does.
bool IsIPv6Address(std::string_view host)
{
    return host.find(':') != std::string_view::npos;
}

std::optional<ArgumentError> CheckCombination(FeedOptions& options, const Given& given)
{
    if (given.feedChoices > 1)
        return ArgumentError{"choose one of --file, --pcap, --generate and --random"};
    if (given.size && options.kind == FeedKind::Sample)
        options.kind = FeedKind::Generate;
    if (given.size && options.kind == FeedKind::File)
        return ArgumentError{"--size goes with --generate or --random, not --file"};
    if (given.size && options.kind == FeedKind::Capture)
        return ArgumentError{"--size goes with --generate or --random, not --pcap"};
    if (options.filter && options.kind != FeedKind::Capture)
        return ArgumentError{"--filter goes with --pcap: it chooses a capture's packets"};
    if (options.kind != FeedKind::Generate && options.logMarker)
        return ArgumentError{"--log-marker goes with --generate"};
    if (options.kind != FeedKind::Generate && options.bulletinEvery != 0)
        return ArgumentError{"--bulletin-every goes with --generate"};
    if (options.kind != FeedKind::Random && given.maxSize)
        return ArgumentError{"--max-size goes with --random"};
    if (options.kind != FeedKind::Random && options.seed)
        return ArgumentError{"--seed goes with --random"};
    if (given.maxSize && given.size)
        return ArgumentError{"--size and --max-size exclude each other"};
    if (options.loop && options.count)
        return ArgumentError{"--loop and --count exclude each other"};
    if (options.timed && options.kind != FeedKind::File && options.kind != FeedKind::Capture)
        return ArgumentError{
            "--timed goes with --file or --pcap: it replays a recording's or a capture's spacing"};
    if (options.timed && given.rate)
        return ArgumentError{"--timed and --rate exclude each other"};
    if (options.timed && options.list)
        return ArgumentError{"--timed and --list exclude each other"};
    if (options.broadcast && IsIPv6Address(options.host))
        return ArgumentError{"--broadcast goes with IPv4 addresses; IPv6 has no broadcast"};

    if (options.kind == FeedKind::Generate) {
        const std::size_t size = *options.size;
        if (options.logMarker && size < kLogMarkerPosition)
            return ArgumentError{"--log-marker needs a size of at least " +
                                 std::to_string(kLogMarkerPosition)};
        const std::size_t bulletinRoom = (options.logMarker ? kLogPrefixSize : 0) + kMarkerSize;
        if (options.bulletinEvery != 0 && size < bulletinRoom)
            return ArgumentError{"--bulletin-every needs a size of at least " + std::to_string(bulletinRoom) +
                                 (options.logMarker ? " with --log-marker" : "")};
    }
    return std::nullopt;
}

} // namespace

std::variant<FeedOptions, ArgumentError> ParseArguments(const std::vector<std::string_view>& arguments)
{
    FeedOptions options;
    Given given;
    FeedKind lastChoice = FeedKind::Sample;

    ArgumentReader reader(arguments);
    while (!reader.AtEnd()) {
        std::string_view name;
        if (!reader.NextOption(name))
            return ArgumentError{"unexpected argument " + feed::Quoted(reader.Previous())};

        const auto flag = [&](bool& target) -> std::optional<ArgumentError> {
            if (reader.HasInlineValue())
                return ArgumentError{std::string(name) + " takes no value"};
            target = true;
            return std::nullopt;
        };
        const auto needs = [&](std::string_view what) {
            return ArgumentError{std::string(name) + " needs " + std::string(what)};
        };
        const auto value = [&](std::string_view what) -> std::variant<std::string_view, ArgumentError> {
            if (std::optional<std::string_view> text = reader.Value())
                return *text;
            return needs(what);
        };
        // An empty text is as good as none for a host or a path.
        const auto nonEmpty = [&](std::string& target,
                                  std::string_view what) -> std::optional<ArgumentError> {
            const std::optional<std::string_view> text = reader.Value();
            if (!text || text->empty())
                return needs(what);
            target = std::string(*text);
            return std::nullopt;
        };
        const auto number = [&](std::uint64_t low, std::uint64_t high,
                                std::string_view what) -> std::variant<std::uint64_t, ArgumentError> {
            const auto text = value(what);
            if (const auto* error = std::get_if<ArgumentError>(&text))
                return *error;
            const std::string_view digits = std::get<std::string_view>(text);
            const std::optional<std::uint64_t> parsed = ParseWholeNumber(digits);
            if (!parsed || *parsed < low || *parsed > high)
                return ArgumentError{std::string(name) + ": " + feed::Quoted(digits) + " is not " +
                                     std::string(what)};
            return *parsed;
        };
        const auto choose = [&](FeedKind kind) {
            if (given.feedChoices == 0 || lastChoice != kind)
                ++given.feedChoices;
            lastChoice = kind;
            options.kind = kind;
        };

        std::optional<ArgumentError> error;
        std::variant<std::uint64_t, ArgumentError> parsed = std::uint64_t{0};
        constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

        if (name == "--help" || name == "-h") {
            options.help = true;
            return options;
        } else if (name == "--list") {
            error = flag(options.list);
        } else if (name == "--broadcast") {
            error = flag(options.broadcast);
        } else if (name == "--loop") {
            error = flag(options.loop);
        } else if (name == "--timed") {
            error = flag(options.timed);
        } else if (name == "--log-marker") {
            error = flag(options.logMarker);
        } else if (name == "--random") {
            bool random = false;
            error = flag(random);
            choose(FeedKind::Random);
        } else if (name == "--host") {
            error = nonEmpty(options.host, "an address");
        } else if (name == "--file") {
            error = nonEmpty(options.file, "a path (\"-\" for standard input)");
            choose(FeedKind::File);
        } else if (name == "--pcap") {
            error = nonEmpty(options.file, "a path to a pcap or pcapng capture (\"-\" for standard input)");
            choose(FeedKind::Capture);
        } else if (name == "--filter") {
            std::string expression;
            error = nonEmpty(expression, "a packet filter expression, such as \"udp dst port 5555\"");
            options.filter = std::move(expression);
        } else if (name == "--port") {
            parsed = number(1, 65535, "a port (1 to 65535)");
            if (const auto* port = std::get_if<std::uint64_t>(&parsed))
                options.port = static_cast<std::uint16_t>(*port);
        } else if (name == "--generate" || name == "--size") {
            parsed = number(0, kMaxDatagramSize, "a size in bytes (0 to 65507)");
            if (const auto* size = std::get_if<std::uint64_t>(&parsed)) {
                options.size = static_cast<std::size_t>(*size);
                if (name == "--generate")
                    choose(FeedKind::Generate);
                else
                    given.size = true;
            }
        } else if (name == "--max-size") {
            parsed = number(0, kMaxDatagramSize, "a size in bytes (0 to 65507)");
            if (const auto* size = std::get_if<std::uint64_t>(&parsed))
                options.maxSize = static_cast<std::size_t>(*size);
            given.maxSize = true;
        } else if (name == "--bulletin-every") {
            parsed = number(1, kUnbounded, "a whole number of at least 1");
            if (const auto* every = std::get_if<std::uint64_t>(&parsed))
                options.bulletinEvery = *every;
        } else if (name == "--seed") {
            parsed = number(0, kUnbounded, "a whole number");
            if (const auto* seed = std::get_if<std::uint64_t>(&parsed))
                options.seed = *seed;
        } else if (name == "--count") {
            parsed = number(1, kUnbounded, "a whole number of at least 1");
            if (const auto* count = std::get_if<std::uint64_t>(&parsed))
                options.count = *count;
        } else if (name == "--rate") {
            const auto text = value("a number of datagrams per second");
            if (const auto* missing = std::get_if<ArgumentError>(&text))
                return *missing;
            const std::optional<double> rate = ParseRate(std::get<std::string_view>(text));
            if (!rate)
                return ArgumentError{
                    "--rate: " + feed::Quoted(std::get<std::string_view>(text)) +
                    " is not a number of datagrams per second (0 or more, such as 2 or 0.5)"};
            options.rate = *rate;
            given.rate = true;
        } else {
            return ArgumentError{"unknown option " + feed::Quoted(name)};
        }

        if (error)
            return *error;
        if (const auto* failure = std::get_if<ArgumentError>(&parsed))
            return *failure;
    }

    if (std::optional<ArgumentError> error = CheckCombination(options, given))
        return *error;
    return options;
}

std::string UsageText()
{
    return R"(Usage: dravik-feed [OPTION]...
Sends a news feed as UDP datagrams to the Dravik Demo monitor, or to anything that listens.
An option's value follows it as the next argument or after "=": --port 6000, --port=6000.

What to send (the built-in sample feed unless one of these is given):
  --file PATH            one datagram per line of PATH ("-" reads standard input); a line ends
                         at LF or CR LF; escapes: \r \n \t \0 \\ and \xHH for any byte; the
                         monitor's recordings replay as they are: their arrival lines ("\@ ...")
                         and notes ("\# ...") are skipped
  --pcap PATH            the UDP payloads of a pcap or pcapng capture (tcpdump -w, Wireshark,
                         dumpcap; "-" reads standard input), in order; Ethernet, Linux cooked,
                         BSD loopback and raw IP frames, IPv4 and IPv6; fragmented datagrams are
                         put back together; datagrams the snap length cut, and other traffic,
                         are skipped and counted in the summary line
    --filter EXPRESSION  only the datagrams a tcpdump filter takes, such as "udp dst port 5555";
                         a fragmented datagram is shown to it whole
  --generate SIZE        generated feed lines of SIZE bytes, 0 to 65507 (0 sends empty datagrams)
    --log-marker         put "!" at character 47 so each one reaches the traffic log (SIZE 47 or more)
    --bulletin-every N   make one datagram in N a bulletin, "/M80" and "/M81" in turn
  --random               random bytes with bulletin markers, feed codes, "!" at 47, NUL, CR, LF and
                         markup mixed in; lengths 0 to 65507, half of them 1100 or less
    --size N             every datagram N bytes long instead
    --max-size N         lengths 0 to N instead
    --seed N             repeat an earlier run: the summary line shows each run's seed
  --size N               without --random: the same as --generate N

Where to:
  --host ADDRESS         IPv4 or IPv6 address or host name (default 127.0.0.1); a host name with
                         both kinds of address goes to its IPv4 one; an IPv6 multicast group takes
                         the interface to send on after "%", such as ff15::1234%eth0
  --port PORT            1 to 65535 (default 5555)
  --broadcast            allow sending to an IPv4 broadcast address, such as 255.255.255.255 or
                         192.168.1.255

How much and how fast:
  (default)              the sample feed or the file once, or one generated datagram
  --count N              N datagrams in all, going round the feed as often as needed
  --loop                 go round until interrupted (Ctrl-C)
  --rate N               datagrams per second, evenly spaced (default 10; 0 = as fast as possible;
                         fractions such as 0.5 allowed)
  --timed                with --file or --pcap, instead of --rate: send a recording's or a
                         capture's datagrams as far apart as they arrived; one without an arrival
                         line goes right after the one before; with --loop or --count each round
                         starts after the mean spacing (one second if all came at once)
  --list                 print the datagrams as escaped lines on standard output and send nothing
  --help                 show this text

A summary line with the datagrams sent and failed (and, with --pcap, skipped) goes to standard
error at the end.
Exit status: 0 all sent, 1 a send or file failure, 2 a usage error (a --filter too).

Examples:
  dravik-feed                                   the sample feed once to 127.0.0.1:5555
  dravik-feed --loop --rate 2                   the sample feed round and round, two a second
  dravik-feed --generate 1024 --log-marker --bulletin-every 10 --count 100000 --rate 0
  dravik-feed --random --seed 7 --count 1000 --rate 500
  dravik-feed --list > feed.txt && dravik-feed --file feed.txt --port 6000
  dravik-feed --file recording.feed --timed --loop
  dravik-feed --pcap capture.pcapng --filter "udp dst port 5555" --timed
  dravik-feed --host ::1 --port 6000
)";
}

} // namespace sender
