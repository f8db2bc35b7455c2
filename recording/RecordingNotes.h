#pragma once

// What the recordings say of themselves, in note lines ("\# ..."), every text in one place. The first
// line of a file is its header; the last line of a file that ended in order is its closing note, which
// begins "closed: "; a file without one was cut off (a crash, kill -9, the power).
//
//   \# dravik-demo recording; replay it with: dravik-feed --file NAME (add --timed to keep the ...)
//   \# listening on 0.0.0.0:5555, joined to 239.1.2.3, 239.1.2.4%eth0
//   \# NAME did not end in order: last written at 2026-12-15T16:00:03.123456Z; its last line is torn ...
//   \# NAME was cut short: No space left on device
//   \# 12 datagrams could not be kept: No space left on device
//   \# 3 datagrams dropped by the system here: the socket's receive queue was full (41 so far)
//   \# silent from 2026-12-15T16:00:01.123456Z to 2026-12-15T16:05:00.000000Z: no datagram for 298.9 s
//   \# silent from 2026-12-15T17:00:00.000000Z to 2026-12-15T17:20:00.000000Z, when the recording ended: ...
//   \# a recorder before this one (pid 4242, port 5555) ended without closing: at most 37 datagrams it ...
//   \# closed: this file reached its size limit; the recording goes on in the next file
//   \# closed: a new UTC day began; the recording goes on in the next file
//   \# closed: recording ended (Stop Listen); 1200 datagrams kept, 12 not kept

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

/// "1 datagram", "12 datagrams": the notes' count, and the recorder's notices'.
std::string Count(std::uint64_t datagrams);

/// The texts without the note's "\# ", which feed::NoteLine adds.
std::string HeaderNote(std::string_view fileName);
/// What the datagrams after it were received on: `endpoint` as net::EndpointText writes it
/// ("0.0.0.0:5555", "[::]:5555"), and the multicast groups joined, as net::GroupText writes them. Every
/// file says it after its header.
std::string ListeningNote(std::string_view endpoint, const std::vector<std::string>& groups);
std::string UnfinishedNote(std::string_view fileName, std::int64_t lastWrittenMicros, bool empty, bool torn);
/// A failure of the disk closed `fileName` before its closing note could be written.
std::string CutShortNote(std::string_view fileName, std::string_view reason);
std::string NotKeptNote(std::uint64_t count, std::string_view reason);
/// `count` datagrams the system dropped for the socket between the datagrams around the note; `total`
/// is the socket's count so far.
std::string SystemDropsNote(std::uint64_t count, std::uint64_t total);

/// No datagram arrived from `fromMicros` (the latest before, or when the recording began) to `toMicros`
/// (the next one's arrival, or, `atEnd`, when the recording ended).
std::string SilenceNote(std::int64_t fromMicros, std::int64_t toMicros, bool atEnd);
/// A recorder that ran before this one, without a window, was killed or crashed: of the datagrams it had
/// taken from its socket, at most `atMost` never reached its recording.
std::string LostByRecorderNote(int pid, std::uint16_t port, std::uint64_t atMost);

enum class FileEnd { SizeLimit, NewDay };
std::string RotationNote(FileEnd end);
/// The recording ended because of `why`; `kept` and `notKept` count the datagrams since it began.
std::string EndNote(std::string_view why, std::uint64_t kept, std::uint64_t notKept);

/// Whether `line`, as a file holds it, is a closing note.
bool IsClosingLine(std::string_view line);

/// The count of datagrams dropped that `note`, a note's text, states; nothing for any other note.
std::optional<std::uint64_t> SystemDropsCount(std::string_view note);

struct Listening {
    std::string endpoint;
    std::vector<std::string> groups;

    friend bool operator==(const Listening&, const Listening&) = default;
};
/// What `note`, a note's text, says was listened on, as ListeningNote was given it; nothing for any
/// other note.
std::optional<Listening> ListeningOf(std::string_view note);

} // namespace recording
