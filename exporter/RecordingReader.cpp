#include "exporter/RecordingReader.h"

#include <cstring>
#include <fcntl.h>

namespace exporter {

RecordingReader::RecordingReader(const std::string& path, std::int64_t startUtc,
                                 std::atomic<std::uint64_t>& bytesRead, Warn warn)
    : path_(path), warn_(std::move(warn)), file_(path), lastTime_(startUtc)
{
    if (file_.Fd() < 0) {
        // The cap may have removed the oldest since the folder was listed.
        warn_(path_ + ": " + std::strerror(file_.Error()) + "; left out");
        return;
    }
    ::posix_fadvise(file_.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    buffer_ = std::make_unique<fileio::InputBuffer>(file_.Fd(), &bytesRead);
    stream_ = std::make_unique<std::istream>(buffer_.get());
    reader_ = std::make_unique<feed::FeedReader>(*stream_);
}

bool RecordingReader::Next(RecordedDatagram& datagram)
{
    if (!reader_)
        return false;
    datagram.notes.clear();
    datagram.systemDrops.reset();
    while (std::optional<feed::FeedRecord> record = reader_->Next()) {
        switch (record->kind) {
        case feed::FeedRecord::Kind::Note:
            if (std::optional<recording::Listening> listening = recording::ListeningOf(record->bytes)) {
                listening_ = std::move(listening);
                ++listeningChanges_;
                continue;
            }
            if (const std::optional<std::uint64_t> drops = recording::SystemDropsCount(record->bytes))
                datagram.systemDrops = datagram.systemDrops.value_or(0) + *drops;
            datagram.notes.push_back(std::move(record->bytes));
            continue;
        case feed::FeedRecord::Kind::Damaged:
        case feed::FeedRecord::Kind::Torn:
            warn_(path_ + ": " + record->bytes + "; passed over");
            continue;
        case feed::FeedRecord::Kind::Datagram:
            break;
        }
        datagram.arrivalKnown = record->arrival.has_value();
        if (record->arrival) {
            lastTime_ = record->arrival->utcMicros;
            datagram.sender = std::move(record->arrival->sender);
        } else {
            datagram.sender.clear();
        }
        datagram.utcMicros = lastTime_;
        datagram.bytes = std::move(record->bytes);
        datagram.line = record->line;
        return true;
    }
    if (buffer_->Error() != 0)
        warn_(path_ + ": " + std::strerror(buffer_->Error()) + "; the rest of it is left out");
    reader_.reset();
    return false;
}

} // namespace exporter
