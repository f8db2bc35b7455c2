#pragma once

// Recorders that run without a window tell the windows sharing their folder that they are there: each
// keeps a small file in the recordings' folder, ".recorder-PID.lock", holding one line that says what it
// listens on, and holds a lock on it for as long as it lives. A window that finds its port taken asks
// who holds it. A file whose lock nobody holds was left by a recorder that is gone (kill -9, a crash):
// it is passed over, and the next recorder to start removes it.
//
//   dravik-recorder pid=4242 port=5555 bind=0.0.0.0 groups=239.1.2.3%eth0,239.1.2.4
//
// Past the line, at a fixed place, the file keeps the recorder's counts, mapped into its memory: what a
// process stores there outlives it (kill -9 included; a power cut not), so the next recorder learns what
// a killed one had read and not written, and where its count of the system's drops stood.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

struct RecorderInfo {
    int pid = 0;
    std::uint16_t port = 0;
    /// The address bound, as text: "0.0.0.0" or "::" for every address of the family.
    std::string bind;
    /// The groups joined, as the command line names them: "239.1.2.3%eth0".
    std::vector<std::string> groups;

    friend bool operator==(const RecorderInfo&, const RecorderInfo&) = default;
};

/// What a recorder has done so far, as it stood when it was last stored.
struct RecorderCounts {
    /// Datagrams taken from the socket, or about to be: never fewer than were taken.
    std::uint64_t read = 0;
    /// Datagrams done with: written to the recording, or passed over as too long to keep; never more than
    /// were.
    std::uint64_t settled = 0;
    /// The socket's count of drops as last handed to the recording.
    std::uint64_t systemDrops = 0;
    /// The recorder ended in order and left its counts for the next one (RecorderPresence::Retire).
    bool retired = false;

    friend bool operator==(const RecorderCounts&, const RecorderCounts&) = default;
};

/// A recorder that is gone without removing its file (killed, or retired), and its counts when it went.
struct GoneRecorder {
    RecorderInfo info;
    RecorderCounts counts;
};

/// Announces a live recorder for as long as it lives.
class RecorderPresence {
public:
    /// Announces `info`, its pid this process's own, in `folder`, which it makes when missing; and removes
    /// the files of recorders that are gone, which Gone lists. A failure leaves nothing announced, as
    /// Error says; the counts are then kept in memory only.
    RecorderPresence(const std::string& folder, RecorderInfo info);
    /// Removes the file, unless Retire was called, then lets its lock go.
    ~RecorderPresence();
    RecorderPresence(const RecorderPresence&) = delete;
    RecorderPresence& operator=(const RecorderPresence&) = delete;

    /// 0 when announced, else the errno value of the step that failed.
    int Error() const { return error_; }
    const std::string& Path() const { return path_; }
    /// The recorders whose files this one removed: gone before it began, oldest pid first.
    const std::vector<GoneRecorder>& Gone() const { return gone_; }

    /// Each stored at once, where the file outlives the process; safe from any thread, one writer each.
    void StoreRead(std::uint64_t read);
    void StoreSettled(std::uint64_t settled);
    void StoreSystemDrops(std::uint64_t drops);
    RecorderCounts Counts() const;
    /// Leaves the file behind for the next recorder, its counts marked as those of a recorder that ended
    /// in order: a socket that outlives this recorder goes on counting its drops from them.
    void Retire();

private:
    /// One attempt: 0, or the errno value of the step that failed (ENOENT: the draft was taken away).
    int Announce(const std::string& draft, const std::string& line);

    std::string path_;
    int file_ = -1;
    int error_ = 0;
    std::vector<GoneRecorder> gone_;
    /// The counts in the file's mapping, or in `unmapped_` when there is none.
    void* mapping_ = nullptr;
    std::uint64_t* counts_ = nullptr;
    std::uint64_t unmapped_[4] = {};
    bool retired_ = false;
};

/// The recorders alive now that announce themselves in `folder`, by pid; none when it cannot be read.
std::vector<RecorderInfo> LiveRecorders(const std::string& folder);

/// The file's line for `info`, without its line end, and back; nothing when `line` is no such line.
std::string PresenceLine(const RecorderInfo& info);
std::optional<RecorderInfo> ParsePresenceLine(std::string_view line);

} // namespace recording
