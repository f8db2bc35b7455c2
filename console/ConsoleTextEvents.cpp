#include "console/ConsoleTextEvents.h"

#include "console/ConsoleView.h"
#include "logmodel/TextBeforeChange.h"
#include "widgets/FeedText.h"

#include <QAccessible>

#include <algorithm>
#include <utility>

namespace console {

using logmodel::LogChange;
using logmodel::LogPosition;
using logmodel::TextBeforeChange;

namespace {

constexpr LogPosition kStart{0, 0};

LogPosition LinesUp(LogPosition position, int lines)
{
    return {position.line - lines, position.column};
}

} // namespace

ConsoleTextEvents::ConsoleTextEvents(ConsoleView& view) : view_(view) {}

bool ConsoleTextEvents::Listening()
{
    if (QAccessible::isActive())
        return true;
    // Nobody hears what was gathered; the next listener reads the text afresh.
    removedFromTop_.clear();
    inserting_ = false;
    caretOffset_ = selectionStart_ = selectionEnd_ = -1;
    return false;
}

void ConsoleTextEvents::TextChanged(const LogChange& change)
{
    if (!Listening())
        return;
    switch (change.kind) {
    case LogChange::Kind::Appended:
        return Appended(change);
    case LogChange::Kind::InsertedAtTop:
        return InsertedAtTop(change);
    case LogChange::Kind::TrimmedAtBottom:
    case LogChange::Kind::Edited:
    case LogChange::Kind::Reset:
        return TellNow(change);
    }
}

void ConsoleTextEvents::Appended(const LogChange& change)
{
    const ConsoleDocument& document = view_.Document();
    const TextBeforeChange before(document.Lines(), document.Offsets(), change);
    // Only an insertion that already runs to the end can take the append; one at the top is told first.
    if (inserting_ && !insertingToEnd_)
        Tell(before, true);
    if (change.removedTo.line > 0)
        Trim(change, before);
    if (!inserting_) {
        inserting_ = insertingToEnd_ = true;
        insertFrom_ = change.insertedFrom;
    }
}

void ConsoleTextEvents::Trim(const LogChange& change, const TextBeforeChange& text)
{
    // The reader knows the text as it was at the last frame with removedFromTop_ gone; of what the trim
    // takes, only that part is news. What it takes of the new text simply never arrives.
    const int lines = change.removedTo.line;
    const LogPosition cut = change.removedTo;
    if (!inserting_) {
        removedFromTop_ += logmodel::Joined(change.removed);
    } else if (cut <= insertFrom_) {
        removedFromTop_ += logmodel::Joined(change.removed);
        insertFrom_ = LinesUp(insertFrom_, lines);
        insertTo_ = LinesUp(insertTo_, lines);
    } else if (insertingToEnd_ || cut <= insertTo_) {
        removedFromTop_ += text.Slice(kStart, insertFrom_);
        insertFrom_ = kStart;
        insertTo_ = LinesUp(insertTo_, lines);
    } else {
        removedFromTop_ += text.Slice(kStart, insertFrom_);
        removedFromTop_ += text.Slice(insertTo_, cut);
        inserting_ = false;
    }
}

void ConsoleTextEvents::InsertedAtTop(const LogChange& change)
{
    // Only an insertion at the top can take another one in front of it; anything else gathered is told
    // first, as the text was.
    if (inserting_ && (insertingToEnd_ || insertFrom_ != kStart)) {
        const ConsoleDocument& document = view_.Document();
        Tell(TextBeforeChange(document.Lines(), document.Offsets(), change), true);
    }
    const LogPosition after = change.insertedTo;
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

void ConsoleTextEvents::TellNow(const LogChange& change)
{
    // What was gathered goes first, as the text was, so the reader's offsets for the change are the text's.
    const ConsoleDocument& document = view_.Document();
    Tell(TextBeforeChange(document.Lines(), document.Offsets(), change), true);
    // Nothing before the change moved.
    const int at = document.Offsets().OffsetOf(change.removedFrom);
    if (const std::string text = logmodel::Joined(change.removed); !text.empty()) {
        QAccessibleTextRemoveEvent removed(&view_, at, widgets::ForMultiLineView(text));
        QAccessible::updateAccessibility(&removed);
    }
    const std::string inserted = document.Lines().Slice(change.insertedFrom, change.insertedTo, "\n");
    if (!inserted.empty()) {
        QAccessibleTextInsertEvent insert(&view_, at, widgets::ForMultiLineView(inserted));
        QAccessible::updateAccessibility(&insert);
    }
}

void ConsoleTextEvents::CaretMoved()
{
    Present();
}

void ConsoleTextEvents::Present()
{
    if (!Listening())
        return;
    const ConsoleDocument& document = view_.Document();
    Tell(TextBeforeChange(document.Lines(), document.Offsets()), true);
}

void ConsoleTextEvents::Tell(const TextBeforeChange& text, bool withCaret)
{
    if (!removedFromTop_.empty()) {
        QAccessibleTextRemoveEvent removed(&view_, 0, widgets::ForMultiLineView(removedFromTop_));
        QAccessible::updateAccessibility(&removed);
        removedFromTop_.clear();
    }
    if (std::exchange(inserting_, false)) {
        const std::string inserted = text.Slice(insertFrom_, insertingToEnd_ ? text.End() : insertTo_);
        if (!inserted.empty()) {
            QAccessibleTextInsertEvent insert(&view_, text.OffsetOf(insertFrom_),
                                              widgets::ForMultiLineView(inserted));
            QAccessible::updateAccessibility(&insert);
        }
    }
    if (withCaret)
        TellCaret(text);
}

void ConsoleTextEvents::TellCaret(const TextBeforeChange& text)
{
    const int caret = text.OffsetOf(view_.Caret());
    const int anchor = text.OffsetOf(view_.Anchor());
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

} // namespace console
