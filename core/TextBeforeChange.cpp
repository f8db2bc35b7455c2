#include "core/TextBeforeChange.h"

#include <algorithm>
#include <utility>

namespace core {

namespace {

// With all four positions at the end, reads up to the end go straight to the current text.
LogChange Nothing(const LogLines& lines)
{
    const LogPosition end = lines.End();
    return {LogChange::Kind::Edited, false, end, end, {}, end, end};
}

} // namespace

TextBeforeChange::TextBeforeChange(const LogLines& lines, const LogOffsets& offsets, const LogChange& change)
    : lines_(lines), offsets_(offsets), change_(change)
{
}

TextBeforeChange::TextBeforeChange(const LogLines& lines, const LogOffsets& offsets)
    : TextBeforeChange(lines, offsets, Nothing(lines))
{
}

LogPosition TextBeforeChange::Now(LogPosition position) const
{
    const LogChange& change = change_;
    // An append's entry comes after everything that was; the rest only moved up.
    if (change.kind == LogChange::Kind::Appended)
        return {position.line - change.removedTo.line, position.column};
    // Only the rest of this one line shifts sideways: removing up to (2, 7) and inserting up to
    // (3, 1) sends old (2, 9) to (3, 3).
    if (position.line == change.removedTo.line)
        return {change.insertedTo.line, change.insertedTo.column + position.column - change.removedTo.column};
    return {position.line + change.insertedTo.line - change.removedTo.line, position.column};
}

LogPosition TextBeforeChange::End() const
{
    // The end now lies at or after what came; what follows it is as it was.
    const LogPosition end = lines_.End();
    const LogChange& change = change_;
    if (change.kind == LogChange::Kind::Appended)
        return {change.insertedFrom.line + change.removedTo.line, change.insertedFrom.column};
    if (end.line == change.insertedTo.line)
        return {change.removedTo.line, change.removedTo.column + end.column - change.insertedTo.column};
    return {end.line - change.insertedTo.line + change.removedTo.line, end.column};
}

std::size_t TextBeforeChange::IntoRemoved(LogPosition position) const
{
    const LogChange& change = change_;
    if (position.line == change.removedFrom.line)
        return std::size_t(position.column - change.removedFrom.column);
    std::size_t lineStart = 0;
    for (int line = change.removedFrom.line; line < position.line; ++line)
        lineStart = change.removed.find('\n', lineStart) + 1;
    return lineStart + std::size_t(position.column);
}

std::string TextBeforeChange::Slice(LogPosition from, LogPosition to) const
{
    if (to < from)
        std::swap(from, to);
    const LogChange& change = change_;
    // Before what went, as it is; inside it, from what went; after it, as it is where it moved.
    std::string text;
    if (from < change.removedFrom)
        text += lines_.Slice(from, std::min(to, change.removedFrom), "\n");
    const LogPosition start = std::max(from, change.removedFrom);
    const LogPosition end = std::min(to, change.removedTo);
    if (start < end) {
        const std::size_t at = IntoRemoved(start);
        text += change.removed.substr(at, IntoRemoved(end) - at);
    }
    if (change.removedTo < to)
        text += lines_.Slice(Now(std::max(from, change.removedTo)), Now(to), "\n");
    return text;
}

int TextBeforeChange::OffsetOf(LogPosition position) const
{
    const LogChange& change = change_;
    if (position <= change.removedFrom)
        return offsets_.OffsetOf(position);
    const int start = offsets_.OffsetOf(change.removedFrom);
    if (position < change.removedTo)
        return start + int(IntoRemoved(position));
    return offsets_.OffsetOf(Now(position)) - InsertedAhead() + int(change.removed.size());
}

int TextBeforeChange::InsertedAhead() const
{
    if (change_.kind == LogChange::Kind::Appended)
        return 0;
    return offsets_.OffsetOf(change_.insertedTo) - offsets_.OffsetOf(change_.insertedFrom);
}

} // namespace core
