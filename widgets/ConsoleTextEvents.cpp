#include "widgets/ConsoleTextEvents.h"

#include "widgets/ConsoleView.h"
#include "widgets/FeedText.h"

#include <QAccessible>

#include <algorithm>

namespace widgets {

using core::LogPosition;

namespace {

constexpr LogPosition kStart{0, 0};

LogPosition LinesUp(LogPosition position, int lines)
{
    return {position.line - lines, position.column};
}

} // namespace

ConsoleTextEvents::ConsoleTextEvents(ConsoleView& view) : view_(view), offsets_(view.lines_) {}

bool ConsoleTextEvents::Listening()
{
    if (QAccessible::isActive())
        return true;
    // Nobody hears what was gathered; the next listener reads the text afresh.
    removedFromTop_.clear();
    inserting_ = replacing_ = false;
    caretOffset_ = selectionStart_ = selectionEnd_ = -1;
    return false;
}

void ConsoleTextEvents::Appending()
{
    if (!Listening())
        return;
    // Only an insertion that already runs to the end can take the append.
    if (inserting_ && !insertingToEnd_)
        Present();
    const core::LogLines& lines = view_.lines_;
    const int trimmed = lines.LinesToTrim();
    if (trimmed > 0)
        Trim(trimmed);
    if (!inserting_) {
        inserting_ = insertingToEnd_ = true;
        insertFrom_ = LinesUp(lines.End(), trimmed);
    }
}

void ConsoleTextEvents::Trim(int lines)
{
    // The reader knows the text as it was at the last frame with removedFromTop_ gone; of what the trim
    // takes, only that part is news. What it takes of the new text simply never arrives.
    const core::LogLines& text = view_.lines_;
    const LogPosition cut{lines, 0};
    if (!inserting_) {
        removedFromTop_ += text.Slice(kStart, cut, "\n");
    } else if (cut <= insertFrom_) {
        removedFromTop_ += text.Slice(kStart, cut, "\n");
        insertFrom_ = LinesUp(insertFrom_, lines);
        insertTo_ = LinesUp(insertTo_, lines);
    } else if (insertingToEnd_ || cut <= insertTo_) {
        removedFromTop_ += text.Slice(kStart, insertFrom_, "\n");
        insertFrom_ = kStart;
        insertTo_ = LinesUp(insertTo_, lines);
    } else {
        removedFromTop_ += text.Slice(kStart, insertFrom_, "\n");
        removedFromTop_ += text.Slice(insertTo_, cut, "\n");
        inserting_ = false;
    }
}

void ConsoleTextEvents::InsertingAtTop()
{
    if (Listening() && inserting_ && (insertingToEnd_ || insertFrom_ != kStart))
        Present();
}

void ConsoleTextEvents::InsertedAtTop(LogPosition after)
{
    if (!Listening())
        return;
    if (!inserting_) {
        inserting_ = true;
        insertingToEnd_ = false;
        insertFrom_ = kStart;
        insertTo_ = after;
        return;
    }
    // The new text goes before what was inserted earlier in the frame; together they run from the top.
    insertTo_ = insertTo_.line == 0 ? LogPosition{after.line, after.column + insertTo_.column}
                                    : LogPosition{insertTo_.line + after.line, insertTo_.column};
}

void ConsoleTextEvents::Replacing(LogPosition from, LogPosition to)
{
    if (!Listening())
        return;
    // What was gathered goes first, so the reader's offsets for the edit are the text's.
    Present();
    from = view_.lines_.Clamp(from);
    to = view_.lines_.Clamp(to);
    if (to < from)
        std::swap(from, to);
    replacing_ = true;
    replaceFrom_ = from;
    replaceOffset_ = offsets_.OffsetOf(from);
    replaced_ = view_.lines_.Slice(from, to, "\n");
}

void ConsoleTextEvents::Replaced(LogPosition after)
{
    // A new text as a whole may come with a revision seen before.
    offsets_.Invalidate();
    if (!Listening() || !std::exchange(replacing_, false))
        return;
    if (!replaced_.empty()) {
        QAccessibleTextRemoveEvent removed(&view_, replaceOffset_, ForMultiLineView(replaced_));
        QAccessible::updateAccessibility(&removed);
    }
    const std::string inserted = view_.lines_.Slice(replaceFrom_, after, "\n");
    if (!inserted.empty()) {
        QAccessibleTextInsertEvent insert(&view_, replaceOffset_, ForMultiLineView(inserted));
        QAccessible::updateAccessibility(&insert);
    }
    replaced_.clear();
    TellCaret();
}

void ConsoleTextEvents::CaretMoved()
{
    Present();
}

void ConsoleTextEvents::Present()
{
    if (!Listening())
        return;
    if (!removedFromTop_.empty()) {
        QAccessibleTextRemoveEvent removed(&view_, 0, ForMultiLineView(removedFromTop_));
        QAccessible::updateAccessibility(&removed);
        removedFromTop_.clear();
    }
    if (std::exchange(inserting_, false)) {
        const LogPosition to = insertingToEnd_ ? view_.lines_.End() : insertTo_;
        const std::string text = view_.lines_.Slice(insertFrom_, to, "\n");
        if (!text.empty()) {
            QAccessibleTextInsertEvent inserted(&view_, offsets_.OffsetOf(insertFrom_),
                                                ForMultiLineView(text));
            QAccessible::updateAccessibility(&inserted);
        }
    }
    TellCaret();
}

void ConsoleTextEvents::TellCaret()
{
    const int caret = offsets_.OffsetOf(view_.caret_);
    const int anchor = offsets_.OffsetOf(view_.anchor_);
    if (caret != caretOffset_) {
        caretOffset_ = caret;
        QAccessibleTextCursorEvent moved(&view_, caret);
        QAccessible::updateAccessibility(&moved);
    }
    const int start = std::min(caret, anchor);
    const int end = std::max(caret, anchor);
    const bool told = selectionStart_ != selectionEnd_;
    if ((start != end || told) && (start != selectionStart_ || end != selectionEnd_)) {
        QAccessibleTextSelectionEvent selection(&view_, start, end);
        QAccessible::updateAccessibility(&selection);
    }
    selectionStart_ = start;
    selectionEnd_ = end;
}

} // namespace widgets
