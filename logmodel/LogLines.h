#pragma once

// The traffic log's text as a list of lines of 8-bit characters (Windows-1252), with the log's rules:
// its own line count and the append that trims from the top. It is also the text an operator edits.
// A line break is CR LF, a lone LF or a lone CR; the lines themselves never hold either.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logmodel {

/// A place in the text: a line, and a column counted in characters within it.
struct LogPosition {
    int line = 0;
    int column = 0;

    friend bool operator==(const LogPosition&, const LogPosition&) = default;
    friend auto operator<=>(const LogPosition&, const LogPosition&) = default;
};

class LogLines {
public:
    /// More lines than this are trimmed from the top before each append.
    static constexpr int TrimThreshold = 10000;
    /// The time of a line that no entry began: typed text, or an entry's second line on.
    static constexpr std::int64_t NoTime = INT64_MIN;

    /// The text split at its line breaks; an empty text is one empty line.
    explicit LogLines(std::string_view text = {});

    /// Lines as the log counts them: an empty last line does not count.
    int LineCount() const;
    /// Lines as shown, the empty last line included; never less than one.
    int ShownLines() const { return int(lines_.size()); }
    const std::string& Line(int index) const { return lines_[std::size_t(index)].text; }
    /// The whole text, lines joined by `lineBreak`.
    std::string Text(std::string_view lineBreak = "\r\n") const;
    LogPosition End() const;

    /// Appends `entry` starting on a line of its own, after trimming first lines until at most
    /// TrimThreshold remain; its first line keeps `time`. Returns how many lines were trimmed from the top;
    /// their text goes to the end of `trimmed` when it is given.
    int Append(std::string_view entry, std::int64_t time = NoTime,
               std::vector<std::string>* trimmed = nullptr);
    /// Inserts `entry` (line breaks included) at the very start, its first line keeping `time`; the line
    /// that was first goes on after the entry's last break. Returns how many lines were added.
    int InsertAtTop(std::string_view entry, std::int64_t time = NoTime);
    /// Removes whole entries from the bottom, the oldest first, until at most `cap` lines are counted;
    /// an entry begins at a line that has a time and takes the untimed lines below it. The first line
    /// always stays. Returns how many lines were removed; their text goes to the end of `removed` when it
    /// is given.
    int TrimEntriesFromBottom(int cap, std::vector<std::string>* removed = nullptr);
    /// The lines [first, end) that TrimEntriesFromBottom(cap) would remove; first == end for none.
    std::pair<int, int> BottomTrimRange(int cap) const;
    /// How many lines the next Append trims from the top before it appends.
    int LinesToTrim() const;

    /// Replaces the text between `from` and `to` (in either order, clamped to the text) by `text`, which
    /// may hold line breaks. Returns the position right after the inserted text.
    LogPosition Replace(LogPosition from, LogPosition to, std::string_view text);
    /// The text between two positions, lines joined by `lineBreak`.
    std::string Slice(LogPosition from, LogPosition to, std::string_view lineBreak = "\r\n") const;

    LogPosition Clamp(LogPosition position) const;

    /// When the entry that begins at this line arrived (microseconds since 1970, UTC), or NoTime.
    std::int64_t Time(int index) const { return lines_[std::size_t(index)].time; }

    /// Counts every change, so views can tell whether they are current.
    std::uint64_t Revision() const { return revision_; }
    /// Counts the changes other than appends, insertions at the top and trims: after one of those, a
    /// line's id says nothing about its text any more.
    std::uint64_t EditRevision() const { return editRevision_; }
    /// Counts the trims from the bottom: they keep the empty last line by moving it up into the ids of
    /// the lines they remove.
    std::uint64_t BottomTrims() const { return bottomTrims_; }
    /// Lines keep their id while lines are appended, inserted at the top or trimmed at either end, so
    /// what refers to a line by id moves with it and loses it when it is trimmed away.
    std::int64_t FirstLineId() const { return firstLineId_; }
    std::int64_t LineId(int index) const { return firstLineId_ + index; }
    /// The width of the widest line, in columns (see DisplayColumns).
    int WidestLine() const;

private:
    // A line and its width, so that trimming never has to read the text it throws away.
    struct Stored {
        std::string text;
        int columns;
        std::int64_t time = NoTime;
    };

    static std::deque<Stored> Store(std::deque<std::string> parts);
    /// The lines of `text`, stored without a list of parts in between.
    static std::deque<Stored> StoreLines(std::string_view text);
    void Count(const Stored& line, int change);
    /// Removes the lines [first, end), handing their text to `into` when it is given.
    void Erase(int first, int end, std::vector<std::string>* into = nullptr);

    std::deque<Stored> lines_;
    std::uint64_t revision_ = 0;
    std::uint64_t editRevision_ = 0;
    std::uint64_t bottomTrims_ = 0;
    std::int64_t firstLineId_ = 0;
    // How many lines there are of each width, so the widest is known without a scan.
    std::map<int, int> widths_;
};

/// Tab stops lie every this many columns.
constexpr int TabColumns = 8;
/// The column after `byte` when it starts at `column`: one on, or for a tab to the next tab stop.
constexpr int NextColumn(char byte, int column)
{
    return byte == '\t' ? (column / TabColumns + 1) * TabColumns : column + 1;
}
/// The columns a line takes when every character is one column and a tab runs to the next tab stop.
int DisplayColumns(std::string_view line);

/// Splits `text` at its line breaks (CR LF, LF or CR): n breaks give n + 1 parts.
std::deque<std::string> SplitLines(std::string_view text);
/// The first `count` lines of `entry`, each ended by one LF: the text of an entry that took `count`
/// lines, as a view shows it and as LineMarks::MarkText counts it.
std::string EntryAsShown(std::string_view entry, int count);

} // namespace logmodel
