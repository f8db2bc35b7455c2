#include "tools/sender/CaptureFeed.h"

#include "feed/Quoted.h"
#include "tools/sender/CaptureFile.h"
#include "tools/sender/InputFile.h"

namespace sender {

namespace {

// One reading of the capture from its start.
struct Reading {
    std::unique_ptr<CaptureFile> file;
    std::unique_ptr<CaptureDatagrams> datagrams;
};

std::variant<Reading, CaptureError> Read(const InputFile& input, const std::optional<std::string>& filter)
{
    std::string error;
    Reading reading;
    reading.file = CaptureFile::Open(input.Path(), error);
    // libpcap names the file itself when it cannot open it, not when it cannot read it.
    if (!reading.file)
        return CaptureError{error.starts_with(input.Path() + ": ") ? error : input.Name() + ": " + error};
    const std::optional<LinkType> link = reading.file->Link();
    if (!link)
        return CaptureError{input.Name() + ": its frames are of link type " + reading.file->LinkName() +
                            ", which the sender does not read (it reads Ethernet, Linux cooked, BSD "
                            "loopback and raw IP)"};
    if (filter && !reading.file->SetFilter(*filter, error))
        return CaptureError{"--filter " + feed::Quoted(*filter) + ": " + error, true};
    CaptureFile* file = reading.file.get();
    reading.datagrams = std::make_unique<CaptureDatagrams>(
        *link, ReassemblyLimits{}, [file](std::string_view frame) { return file->Chooses(frame); });
    return reading;
}

class CaptureFeed final : public OutgoingFeed {
public:
    CaptureFeed(InputFile input, const std::optional<std::string>& filter, Reading reading, Warn warn)
        : input_(std::move(input)), filter_(filter), reading_(std::move(reading)), warn_(std::move(warn))
    {
    }

    bool Next(std::string& datagram, std::optional<std::int64_t>& arrival) override
    {
        if (!reading_.file)
            return false;
        CaptureFile::Frame frame;
        std::string error;
        for (;;) {
            const CaptureFile::Read read = reading_.file->Next(frame, error);
            if (read == CaptureFile::Read::Frame) {
                if (round_ == 0)
                    ++frames_;
                if (std::optional<std::string> payload = reading_.datagrams->Add(
                        frame.bytes, frame.wireLength, frame.timeMicros, frame.chosen)) {
                    datagram = std::move(*payload);
                    arrival = frame.timeMicros;
                    return true;
                }
                continue;
            }
            if (read == CaptureFile::Read::Failed && round_ == 0)
                warn_(input_.Name() + ": " + error + "; the datagrams before it are sent");
            reading_.datagrams->Finish();
            if (round_ == 0)
                skipped_ = reading_.datagrams->Skipped();
            reading_ = {};
            return false;
        }
    }

    bool Rewind() override
    {
        ++round_;
        auto read = Read(input_, filter_);
        if (auto* error = std::get_if<CaptureError>(&read)) {
            failure_ = std::move(error->message);
            return false;
        }
        reading_ = std::move(std::get<Reading>(read));
        return true;
    }

    std::string Note() const override
    {
        // A run that ended within the first round tells what it read so far.
        const SkipCounts skipped =
            round_ == 0 && reading_.datagrams ? reading_.datagrams->Skipped() : skipped_;
        return "; " + input_.Name() + ": " + std::to_string(frames_) + " frames, skipped " +
               SkipText(skipped);
    }

    std::string NothingText() const override { return "holds no UDP datagram to send"; }

private:
    InputFile input_;
    const std::optional<std::string> filter_;
    Reading reading_;
    Warn warn_;
    std::uint64_t round_ = 0;
    std::uint64_t frames_ = 0;
    SkipCounts skipped_;
};

} // namespace

std::variant<std::unique_ptr<OutgoingFeed>, CaptureError>
OpenCaptureFeed(const std::string& path, const std::optional<std::string>& filter, bool rounds,
                OutgoingFeed::Warn warn)
{
    auto opened = InputFile::Open(path, rounds);
    if (auto* error = std::get_if<std::string>(&opened))
        return CaptureError{std::move(*error)};
    InputFile& input = std::get<InputFile>(opened);
    auto read = Read(input, filter);
    if (auto* error = std::get_if<CaptureError>(&read))
        return std::move(*error);
    return std::make_unique<CaptureFeed>(std::move(input), filter, std::move(std::get<Reading>(read)),
                                         std::move(warn));
}

} // namespace sender
