#include "tools/sender/FileFeed.h"

#include "fileio/FileBuffers.h"
#include "tools/sender/FeedFile.h"
#include "tools/sender/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sender {

namespace {

// One reading of the file from its start.
class Reading {
public:
    explicit Reading(const std::string& path) : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (descriptor_ < 0) {
            openError_ = errno;
            return;
        }
        buffer_ = std::make_unique<fileio::InputBuffer>(descriptor_);
        stream_ = std::make_unique<std::istream>(buffer_.get());
        reader_ = std::make_unique<FeedFileReader>(*stream_);
    }
    ~Reading()
    {
        reader_.reset();
        stream_.reset();
        buffer_.reset();
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    /// What the reading of `name` stopped at, as FeedFileReader says; a failure of the file in `text`.
    FeedFileReader::Read Next(const std::string& name, std::string& datagram,
                              std::optional<std::int64_t>& arrival, std::string& text)
    {
        if (!reader_) {
            text = name + ": " + std::strerror(openError_);
            return FeedFileReader::Read::Failed;
        }
        const FeedFileReader::Read read = reader_->Next(datagram, arrival, text);
        if (read == FeedFileReader::Read::End && buffer_->Error() != 0) {
            text = name + ": " + std::strerror(buffer_->Error());
            return FeedFileReader::Read::Failed;
        }
        if (read != FeedFileReader::Read::Datagram && read != FeedFileReader::Read::End)
            text = name + ": " + text;
        return read;
    }

    bool IsRecording() const { return reader_ && reader_->IsRecording(); }

private:
    int descriptor_ = -1;
    int openError_ = 0;
    std::unique_ptr<fileio::InputBuffer> buffer_;
    std::unique_ptr<std::istream> stream_;
    std::unique_ptr<FeedFileReader> reader_;
};

// Empty when the file can be sent as `timed` asks, else why not.
std::string Check(const InputFile& input, bool timed)
{
    Reading reading(input.Path());
    std::string datagram;
    std::optional<std::int64_t> arrival;
    std::string text;
    bool any = false;
    bool arrived = false;
    for (;;) {
        const FeedFileReader::Read read = reading.Next(input.Name(), datagram, arrival, text);
        if (read == FeedFileReader::Read::Failed)
            return text;
        if (read == FeedFileReader::Read::End)
            break;
        if (read != FeedFileReader::Read::Datagram)
            continue;
        any = true;
        arrived = arrived || arrival.has_value();
        // A recording's damaged lines are only passed over: it is ready once it is known to be sendable.
        if (reading.IsRecording() && (!timed || arrived))
            break;
    }
    if (!any)
        return input.Name() + ": holds no datagrams (an empty line is an empty one)";
    if (timed && !arrived)
        return input.Name() + ": holds no arrival lines (\"\\@ TIME ADDRESS\"), so --timed has no times to "
                              "follow; it replays "
                              "the monitor's recordings";
    return {};
}

class FileFeed final : public OutgoingFeed {
public:
    FileFeed(InputFile input, Warn warn)
        : input_(std::move(input)), warn_(std::move(warn)), reading_(std::make_unique<Reading>(input_.Path()))
    {
    }

    bool Next(std::string& datagram, std::optional<std::int64_t>& arrival) override
    {
        std::string text;
        for (;;) {
            switch (reading_->Next(input_.Name(), datagram, arrival, text)) {
            case FeedFileReader::Read::Datagram:
                return true;
            case FeedFileReader::Read::Warning:
                if (round_ == 0)
                    warn_(text);
                continue;
            case FeedFileReader::Read::Failed:
                failure_ = std::move(text);
                return false;
            case FeedFileReader::Read::End:
                break;
            }
            return false;
        }
    }

    bool Rewind() override
    {
        ++round_;
        reading_ = std::make_unique<Reading>(input_.Path());
        return true;
    }

private:
    InputFile input_;
    Warn warn_;
    std::unique_ptr<Reading> reading_;
    std::uint64_t round_ = 0;
};

} // namespace

std::variant<std::unique_ptr<OutgoingFeed>, std::string> OpenFeedFile(const std::string& path, bool timed,
                                                                      OutgoingFeed::Warn warn)
{
    auto opened = InputFile::Open(path, true);
    if (auto* error = std::get_if<std::string>(&opened))
        return std::move(*error);
    InputFile& input = std::get<InputFile>(opened);
    if (std::string problem = Check(input, timed); !problem.empty())
        return problem;
    return std::make_unique<FileFeed>(std::move(input), std::move(warn));
}

} // namespace sender
