#pragma once

// The traffic log's text as a list of lines of 8-bit characters (Windows-1252), with the log's rules:
// its own line count and the append that trims from the top. It is also the text an operator edits.
// A line break is CR LF, a lone LF or a lone CR; the lines themselves never hold either.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace core {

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
    /// TrimThreshold remain. Returns how many lines were trimmed from the top.
    int Append(std::string_view entry);
    /// How many lines the next Append trims from the top before it appends.
    int LinesToTrim() const;

    /// Replaces the text between `from` and `to` (in either order, clamped to the text) by `text`, which
    /// may hold line breaks. Returns the position right after the inserted text.
    LogPosition Replace(LogPosition from, LogPosition to, std::string_view text);
    /// The text between two positions, lines joined by `lineBreak`.
    std::string Slice(LogPosition from, LogPosition to, std::string_view lineBreak = "\r\n") const;

    LogPosition Clamp(LogPosition position) const;

    /// Counts every change, so views can tell whether they are current.
    std::uint64_t Revision() const { return revision_; }
    /// The width of the widest line, in columns (see DisplayColumns).
    int WidestLine() const;

private:
    // A line and its width, so that trimming never has to read the text it throws away.
    struct Stored {
        std::string text;
        int columns;
    };

    static std::deque<Stored> Store(std::deque<std::string> parts);
    void Count(const Stored& line, int change);
    void EraseFront(int count);

    std::deque<Stored> lines_;
    std::uint64_t revision_ = 0;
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

} // namespace core
