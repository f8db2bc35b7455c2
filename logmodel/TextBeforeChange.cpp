#include "logmodel/TextBeforeChange.h"

#include <algorithm>
#include <utility>

namespace logmodel {

namespace {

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

int TextBeforeChange::IntoRemoved(LogPosition position) const
{
    const LogChange& change = change_;
    const int piece = position.line - change.removedFrom.line;
    int offset = piece == 0 ? position.column - change.removedFrom.column : position.column;
    for (int i = 0; i < piece; ++i)
        offset += int(change.removed[std::size_t(i)].size()) + 1;
    return offset;
}

std::string TextBeforeChange::SliceRemoved(LogPosition from, LogPosition to) const
{
    const LogChange& change = change_;
    std::string text;
    for (int line = from.line; line <= to.line; ++line) {
        const std::string& piece = change.removed[std::size_t(line - change.removedFrom.line)];
        const int pieceStart = line == change.removedFrom.line ? change.removedFrom.column : 0;
        const std::size_t start = line == from.line ? std::size_t(from.column - pieceStart) : 0;
        const std::size_t end = line == to.line ? std::size_t(to.column - pieceStart) : piece.size();
        if (line > from.line)
            text += '\n';
        text.append(piece, start, end - start);
    }
    return text;
}

int TextBeforeChange::RemovedLength() const
{
    int length = 0;
    for (const std::string& piece : change_.removed)
        length += int(piece.size()) + 1;
    return std::max(0, length - 1);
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
    if (start < end)
        text += SliceRemoved(start, end);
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
        return start + IntoRemoved(position);
    return offsets_.OffsetOf(Now(position)) - InsertedAhead() + RemovedLength();
}

int TextBeforeChange::InsertedAhead() const
{
    if (change_.kind == LogChange::Kind::Appended)
        return 0;
    return offsets_.OffsetOf(change_.insertedTo) - offsets_.OffsetOf(change_.insertedFrom);
}

} // namespace logmodel
