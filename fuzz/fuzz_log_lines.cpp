// The traffic log's lines: its line count, the trim before each append, and the operator's edits,
// against a plain-string model of the same rules; and each change, as it is told, giving back the text
// before it.

#include "fuzz/support/FuzzCheck.h"
#include "logmodel/LogChange.h"
#include "logmodel/LogLines.h"
#include "logmodel/LogOffsets.h"
#include "logmodel/TextBeforeChange.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kThreshold = logmodel::LogLines::TrimThreshold;

// Every line break (CR LF, CR or LF) as one LF.
std::string Canonical(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Takes the LF of a CR LF along, so "a\r\nb\rc" becomes "a\nb\nc" with two breaks, not
            // three. LF CR stays two breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

int Breaks(std::string_view text)
{
    // Counts LF only, so the text must have gone through Canonical() first.
    return int(std::count(text.begin(), text.end(), '\n'));
}

// The log as one string with LF breaks: the rules applied the plain way.
struct PlainLog {
    std::string text;

    bool EndsEmpty() const { return text.empty() || text.back() == '\n'; }
    // "a\nb\n" has two breaks and an empty last line, so it counts 2 while Shown() gives 3; the
    // empty text counts 0 and shows 1.
    int Count() const { return Breaks(text) + 1 - (EndsEmpty() ? 1 : 0); }
    int Shown() const { return Breaks(text) + 1; }

    std::size_t Offset(int line, int column) const
    {
        // The line is clamped first, so the finds below always hit a break and the column is
        // limited by the line really used. In "ab\ncd", (1, 9) starts at 3, ends at 5 and gives 5.
        line = std::clamp(line, 0, Shown() - 1);
        std::size_t start = 0;
        for (int i = 0; i < line; ++i)
            start = text.find('\n', start) + 1;
        const std::size_t end = std::min(text.find('\n', start), text.size());
        return start + std::min(std::size_t(std::max(column, 0)), end - start);
    }

    int Append(std::string_view entry)
    {
        // Counted before the entry goes in, so the new lines come on top of the threshold: a log 3
        // lines above it loses 3, however long the entry is.
        const int excess = std::max(0, Count() - kThreshold);
        std::size_t cut = 0;
        for (int i = 0; i < excess; ++i)
            cut = text.find('\n', cut) + 1;
        text.erase(0, cut);
        // An empty last line is filled and a new one left after it, "" plus "x" giving "x\n"; an
        // unfinished last line is closed first, "a" plus "x" giving "a\nx".
        text += EndsEmpty() ? Canonical(entry) + '\n' : '\n' + Canonical(entry);
        return excess;
    }

    void Replace(int fromLine, int fromColumn, int toLine, int toColumn, std::string_view inserted)
    {
        std::size_t a = Offset(fromLine, fromColumn);
        std::size_t b = Offset(toLine, toColumn);
        if (b < a)
            std::swap(a, b);
        // The insertion is made canonical on its own, so an inserted final CR and an LF already
        // behind it remain two breaks.
        text.replace(a, b - a, Canonical(inserted));
    }

    int Widest() const
    {
        int widest = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            widest =
                std::max(widest, logmodel::DisplayColumns(std::string_view(text).substr(start, end - start)));
            if (end == text.size())
                return widest;
            start = end + 1;
        }
    }
};

// A reader told of `change` reads the text before it, `before`, through the text after it.
void RequireTextBefore(const logmodel::LogLines& log, const logmodel::LogChange& change,
                       const std::string& before, std::string_view whole)
{
    const logmodel::LogOffsets offsets(log);
    const logmodel::TextBeforeChange text(log, offsets, change);
    fuzz::Require(text.Slice({}, text.End()) == before, "the text before a change reads back through it",
                  whole);
    fuzz::Require(text.OffsetOf(text.End()) == int(before.size()), "offsets before a change count as before",
                  whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string initial = input.ConsumeRandomLengthString(64);
    logmodel::LogLines log(initial);
    PlainLog plain{Canonical(initial)};
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> removed;

    while (input.remaining_bytes() > 0) {
        if (input.ConsumeBool()) {
            // An entry of many short lines reaches the threshold within a small input.
            std::string entry = input.ConsumeRandomLengthString(4096);
            const int repeat = input.ConsumeIntegralInRange(1, 64);
            std::string repeated;
            for (int i = 0; i < repeat; ++i)
                repeated += entry;
            const int before = log.LineCount();
            const std::string textBefore = plain.text;
            const logmodel::LogChange change =
                logmodel::AppendEntry(log, repeated, logmodel::LogLines::NoTime, removed);
            RequireTextBefore(log, change, textBefore, whole);
            const int trimmed = change.removedTo.line;
            fuzz::Require(trimmed == plain.Append(repeated),
                          "the trim takes exactly the lines above the threshold", whole);
            fuzz::Require(trimmed == std::max(0, before - kThreshold),
                          "only a log above the threshold is trimmed", whole);
            const int entryLines = int(logmodel::SplitLines(repeated).size());
            fuzz::Require(log.LineCount() <= kThreshold + entryLines,
                          "the log never counts more than the threshold plus the newest entry's lines",
                          whole);
        } else {
            const int fromLine = input.ConsumeIntegralInRange(-2, log.ShownLines() + 2);
            const int fromColumn = input.ConsumeIntegralInRange(-2, 600);
            const int toLine = input.ConsumeIntegralInRange(-2, log.ShownLines() + 2);
            const int toColumn = input.ConsumeIntegralInRange(-2, 600);
            const std::string inserted = input.ConsumeRandomLengthString(64);
            const std::string textBefore = plain.text;
            const logmodel::LogChange change =
                logmodel::EditText(log, {fromLine, fromColumn}, {toLine, toColumn}, inserted, removed);
            RequireTextBefore(log, change, textBefore, whole);
            const logmodel::LogPosition end = change.insertedTo;
            plain.Replace(fromLine, fromColumn, toLine, toColumn, inserted);
            fuzz::Require(end == log.Clamp(end), "an edit leaves the caret inside the text", whole);
        }
        fuzz::Require(log.Text("\n") == plain.text, "the lines hold the text the rules make", whole);
        fuzz::Require(log.LineCount() == plain.Count(), "the line count skips only an empty last line",
                      whole);
        fuzz::Require(log.ShownLines() == plain.Shown(), "every line is shown", whole);
        fuzz::Require(log.WidestLine() == plain.Widest(), "the widest line is known without a scan", whole);
    }
    return 0;
}
