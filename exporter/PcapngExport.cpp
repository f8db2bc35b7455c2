#include "exporter/PcapngExport.h"

#include "capture/PcapngWriter.h"
#include "exporter/RecordingReader.h"
#include "search/RecordingFiles.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace exporter {

namespace {

constexpr std::size_t kWarningsKept = 20;

using capture::PcapngWriter;

// A recording the merge has open, with its next datagram.
struct OpenRecording {
    std::size_t index = 0;
    std::unique_ptr<RecordingReader> reader;
    RecordedDatagram next;
    std::size_t nextChosen = 0;
    int interface = -1;
    std::uint64_t listeningSeen = ~std::uint64_t(0);
    bool written = false;
};

// Earliest first; of two at once, the older recording's.
bool Later(const OpenRecording* a, const OpenRecording* b)
{
    if (a->next.utcMicros != b->next.utcMicros)
        return a->next.utcMicros > b->next.utcMicros;
    return a->index > b->index;
}

struct InterfaceOf {
    capture::Endpoint listened;
    PcapngWriter::InterfaceNames names;
};

InterfaceOf Describe(const std::optional<recording::Listening>& listening)
{
    const capture::Endpoint nowhere{net::Address::AnyIPv4(), 0};
    if (!listening)
        return {nowhere,
                {"unknown", "UDP datagrams of recordings that do not say what they were received on (made "
                            "before recordings said it); 0.0.0.0:0 stands for the address and port"}};
    std::string groups;
    for (const std::string& group : listening->groups)
        groups += (groups.empty() ? ", joined to " : ", ") + group;
    if (const std::optional<capture::Endpoint> listened = capture::ParseEndpoint(listening->endpoint))
        return {*listened, {{}, "UDP datagrams received on " + listening->endpoint + groups}};
    return {nowhere,
            {listening->endpoint, "UDP datagrams received on " + listening->endpoint + groups +
                                      ", which is no address and port; 0.0.0.0:0 stands for it"}};
}

class Export {
public:
    Export(const std::vector<SourceRecording>& recordings, const ExportRange& range, std::ostream& out,
           ExportProgress& progress)
        : recordings_(recordings), range_(range), out_(out), writer_(out), progress_(progress)
    {
    }

    ExportReport Run(const std::atomic<bool>& cancel);

private:
    void OpenDue();
    /// Moves `open` on to its next datagram; false at its end.
    bool Advance(OpenRecording& open);
    bool Wanted(OpenRecording& open) const;
    void Write(OpenRecording& open);
    int InterfaceFor(OpenRecording& open);
    void Warn(const std::string& text);

    const std::vector<SourceRecording>& recordings_;
    const ExportRange range_;
    std::ostream& out_;
    PcapngWriter writer_;
    ExportProgress& progress_;
    ExportReport report_;

    std::vector<std::unique_ptr<OpenRecording>> open_;
    /// The open recordings with a next datagram, as a heap: the earliest on top.
    std::vector<OpenRecording*> heap_;
    std::size_t nextToOpen_ = 0;
    std::map<std::string, int> interfaces_;
    std::vector<std::string> comments_;
};

ExportReport Export::Run(const std::atomic<bool>& cancel)
{
    for (OpenDue(); !heap_.empty(); OpenDue()) {
        if (cancel.load(std::memory_order_relaxed)) {
            report_.cancelled = true;
            break;
        }
        std::pop_heap(heap_.begin(), heap_.end(), Later);
        OpenRecording& open = *heap_.back();
        heap_.pop_back();
        if (Wanted(open)) {
            Write(open);
            if (!out_) {
                report_.writeFailed = true;
                break;
            }
        }
        if (Advance(open)) {
            heap_.push_back(&open);
            std::push_heap(heap_.begin(), heap_.end(), Later);
        } else {
            std::erase_if(open_,
                          [&open](const std::unique_ptr<OpenRecording>& o) { return o.get() == &open; });
        }
    }
    out_.flush();
    report_.writeFailed = report_.writeFailed || !out_;
    report_.interfaces = interfaces_.size();
    return report_;
}

void Export::OpenDue()
{
    // A recording joins the merge once the merge reaches its first datagram, or when nothing else is open.
    while (nextToOpen_ < recordings_.size() &&
           (heap_.empty() || recordings_[nextToOpen_].startUtc <= heap_.front()->next.utcMicros)) {
        const SourceRecording& source = recordings_[nextToOpen_];
        auto open = std::make_unique<OpenRecording>();
        open->index = nextToOpen_++;
        open->reader = std::make_unique<RecordingReader>(source.path, source.startUtc, progress_.bytesRead,
                                                         [this](const std::string& text) { Warn(text); });
        if (!Advance(*open))
            continue;
        heap_.push_back(open.get());
        std::push_heap(heap_.begin(), heap_.end(), Later);
        open_.push_back(std::move(open));
    }
}

bool Export::Advance(OpenRecording& open)
{
    return open.reader->Next(open.next);
}

bool Export::Wanted(OpenRecording& open) const
{
    const RecordedDatagram& datagram = open.next;
    if ((range_.sinceUtc && datagram.utcMicros < *range_.sinceUtc) ||
        (range_.untilUtc && datagram.utcMicros >= *range_.untilUtc))
        return false;
    const std::optional<std::vector<std::uint64_t>>& lines = recordings_[open.index].lines;
    if (!lines)
        return true;
    while (open.nextChosen < lines->size() && (*lines)[open.nextChosen] < datagram.line)
        ++open.nextChosen;
    return open.nextChosen < lines->size() && (*lines)[open.nextChosen] == datagram.line;
}

void Export::Write(OpenRecording& open)
{
    const RecordedDatagram& datagram = open.next;
    const int interface = InterfaceFor(open);
    comments_.assign(datagram.notes.begin(), datagram.notes.end());
    std::optional<capture::Endpoint> source;
    if (!datagram.arrivalKnown)
        comments_.push_back("no arrival line stood before this datagram (line " +
                            std::to_string(datagram.line) + " of " + recordings_[open.index].path +
                            "): its time is the one before it, its sender is not known");
    else if (!(source = capture::ParseEndpoint(datagram.sender)))
        comments_.push_back("its sender was recorded as \"" + datagram.sender +
                            "\", which is no address and port");
    if (!source) {
        // Of the family listened on, so the packet needs no mapping of one family into the other.
        const auto listened = Describe(open.reader->Listening()).listened;
        source = capture::Endpoint{listened.address.family == net::Family::IPv4 ? net::Address::AnyIPv4()
                                                                                : net::Address::AnyIPv6(),
                                   0};
    }
    switch (writer_.AddPacket(interface, datagram.utcMicros, *source, datagram.bytes, comments_,
                              datagram.systemDrops)) {
    case PcapngWriter::Result::Written:
        ++report_.packets;
        progress_.packets.fetch_add(1, std::memory_order_relaxed);
        if (!std::exchange(open.written, true))
            ++report_.recordings;
        return;
    case PcapngWriter::Result::TooLarge:
        Warn(recordings_[open.index].path + ": line " + std::to_string(datagram.line) + ": " +
             std::to_string(datagram.bytes.size()) +
             " bytes, more than one UDP datagram can carry; left out");
        break;
    case PcapngWriter::Result::BeforeEpoch:
        Warn(recordings_[open.index].path + ": line " + std::to_string(datagram.line) +
             ": arrived before 1970, which pcapng cannot say; left out");
        break;
    case PcapngWriter::Result::NoSuchInterface:
        break;
    }
    ++report_.unwritable;
}

int Export::InterfaceFor(OpenRecording& open)
{
    if (open.listeningSeen == open.reader->ListeningChanges())
        return open.interface;
    open.listeningSeen = open.reader->ListeningChanges();
    const std::optional<recording::Listening>& listening = open.reader->Listening();
    const std::string key = listening ? recording::ListeningNote(listening->endpoint, listening->groups) : "";
    const auto found = interfaces_.find(key);
    if (found != interfaces_.end())
        return open.interface = found->second;
    const InterfaceOf described = Describe(listening);
    open.interface = writer_.AddInterface(described.listened, described.names);
    interfaces_.emplace(key, open.interface);
    return open.interface;
}

void Export::Warn(const std::string& text)
{
    if (report_.warnings.size() < kWarningsKept)
        report_.warnings.push_back(text);
    else
        ++report_.moreWarnings;
}

} // namespace

std::vector<SourceRecording> RecordingsInRange(const std::string& folder, const ExportRange& range)
{
    std::vector<SourceRecording> recordings;
    // Only the end of the range rules files out: recordings made side by side overlap, so a file may hold
    // arrivals after the next one's first, and only reading it tells whether it reaches the range's start.
    for (search::RecordingFile& file :
         search::FilesInRange(search::ListRecordings(folder), std::nullopt, range.untilUtc))
        recordings.push_back({std::move(file.path), file.startUtc.value_or(0), file.size, std::nullopt});
    return recordings;
}

ExportReport WritePcapng(const std::vector<SourceRecording>& recordings, const ExportRange& range,
                         std::ostream& out, ExportProgress& progress, const std::atomic<bool>& cancel)
{
    Export run(recordings, range, out, progress);
    return run.Run(cancel);
}

} // namespace exporter
