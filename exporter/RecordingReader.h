#pragma once

// One recording read for the export, datagram by datagram: each with its arrival, the notes that stood
// before it since the datagram before, the system's drops those notes state, and what the recording
// last said was listened on. Lines that cannot be used are passed over, each told once.

#include "feed/FeedReader.h"
#include "fileio/FileBuffers.h"
#include "recording/RecordingNotes.h"
#include "search/FileHandle.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace exporter {

struct RecordedDatagram {
    std::int64_t utcMicros = 0;
    /// False when no arrival line stood before it (a damaged one): the time is the datagram's before it,
    /// or the file's start, and the sender is not known.
    bool arrivalKnown = true;
    std::string sender;
    std::string bytes;
    /// Its line in its file, from 1.
    std::uint64_t line = 0;
    /// The notes since the datagram before, but what was listened on.
    std::vector<std::string> notes;
    /// What those notes say the system dropped.
    std::optional<std::uint64_t> systemDrops;
};

class RecordingReader {
public:
    /// Called with what is wrong with a line passed over, or with the file, naming it.
    using Warn = std::function<void(const std::string& text)>;

    /// Opens the recording at `path`, named for its first datagram at `startUtc`; each read's bytes are
    /// added to `bytesRead`. Warns and reads nothing when it cannot be opened.
    RecordingReader(const std::string& path, std::int64_t startUtc, std::atomic<std::uint64_t>& bytesRead,
                    Warn warn);
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    /// Reads the next datagram into `datagram`; false at the file's end.
    bool Next(RecordedDatagram& datagram);

    /// What the recording last said it was listened on, before the datagram Next gave; nothing for a
    /// recording that does not say (one made before recordings said it).
    const std::optional<recording::Listening>& Listening() const { return listening_; }
    /// Counts the listening notes read, so a reader of Listening can tell when it changed.
    std::uint64_t ListeningChanges() const { return listeningChanges_; }

private:
    const std::string path_;
    const Warn warn_;
    search::FileHandle file_;
    std::unique_ptr<fileio::InputBuffer> buffer_;
    std::unique_ptr<std::istream> stream_;
    std::unique_ptr<feed::FeedReader> reader_;
    std::int64_t lastTime_;
    std::optional<recording::Listening> listening_;
    std::uint64_t listeningChanges_ = 0;
};

} // namespace exporter
