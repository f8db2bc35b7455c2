#pragma once

// What the recordings say of themselves, in note lines ("\# ..."), every text in one place. The first
// line of a file is its header; the last line of a file that ended in order is its closing note, which
// begins "closed: "; a file without one was cut off (a crash, kill -9, the power).
//
//   \# dravik-demo recording; replay it with: dravik-feed --file NAME (add --timed to keep the ...)
//   \# NAME did not end in order: last written at 2026-12-15T16:00:03.123456Z; its last line is torn ...
//   \# NAME was cut short: No space left on device
//   \# 12 datagrams could not be kept: No space left on device
//   \# 3 datagrams dropped by the system here: the socket's receive queue was full (41 so far)
//   \# closed: this file reached its size limit; the recording goes on in the next file
//   \# closed: a new UTC day began; the recording goes on in the next file
//   \# closed: recording ended (Stop Listen); 1200 datagrams kept, 12 not kept

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace recording {

/// The texts without the note's "\# ", which feed::NoteLine adds.
std::string HeaderNote(std::string_view fileName);
std::string UnfinishedNote(std::string_view fileName, std::int64_t lastWrittenMicros, bool empty, bool torn);
/// A failure of the disk closed `fileName` before its closing note could be written.
std::string CutShortNote(std::string_view fileName, std::string_view reason);
std::string NotKeptNote(std::uint64_t count, std::string_view reason);
/// `count` datagrams the system dropped for the socket between the datagrams around the note; `total`
/// is the socket's count so far.
std::string SystemDropsNote(std::uint64_t count, std::uint64_t total);

enum class FileEnd { SizeLimit, NewDay };
std::string RotationNote(FileEnd end);
/// The recording ended because of `why`; `kept` and `notKept` count the datagrams since it began.
std::string EndNote(std::string_view why, std::uint64_t kept, std::uint64_t notKept);

/// Whether `line`, as a file holds it, is a closing note.
bool IsClosingLine(std::string_view line);

/// The count of datagrams dropped that `note`, a note's text, states; nothing for any other note.
std::optional<std::uint64_t> SystemDropsCount(std::string_view note);

} // namespace recording
