#pragma once

// What a screen reader is told of the changes to a console view's text. The program's own changes, the
// appends with the trim that makes room for them and the insertions at the top, are gathered and told at
// the view's next frame: one removal from the top and one insertion covering everything since the last
// frame, then where the caret is. The operator's edits and moves are told as they happen. Nothing is
// gathered or told while no assistive technology listens: a change then costs one QAccessible::isActive().

#include "core/LogLines.h"
#include "core/LogOffsets.h"

#include <string>

namespace widgets {

class ConsoleView;

class ConsoleTextEvents {
public:
    explicit ConsoleTextEvents(ConsoleView& view);

    /// Offsets into the view's text as shown, for the view's accessible interface as well.
    const core::LogOffsets& Offsets() const { return offsets_; }

    // The program's changes, told at the next frame. Each goes right before the change it names.
    void Appending();
    void InsertingAtTop();
    /// Right after an insertion at the very start that ended at `after`.
    void InsertedAtTop(core::LogPosition after);

    // The operator's changes, told at once: Replacing right before the text between `from` and `to`
    // is replaced, Replaced right after, with the position after the new text.
    void Replacing(core::LogPosition from, core::LogPosition to);
    void Replaced(core::LogPosition after);
    /// The caret or the selection moved.
    void CaretMoved();

    /// The view's frame: tells what was gathered since the last one.
    void Present();

private:
    bool Listening();
    void Trim(int lines);
    void TellCaret();

    ConsoleView& view_;
    core::LogOffsets offsets_;

    // Gathered since the last frame: bytes taken from the top, in the order they went, and the stretch
    // of new text, which runs to the end of the text after appends.
    std::string removedFromTop_;
    bool inserting_ = false;
    bool insertingToEnd_ = false;
    core::LogPosition insertFrom_;
    core::LogPosition insertTo_;

    // The operator's edit under way.
    bool replacing_ = false;
    core::LogPosition replaceFrom_;
    int replaceOffset_ = 0;
    std::string replaced_;

    // What the reader was told last; -1 when it was told nothing yet.
    int caretOffset_ = -1;
    int selectionStart_ = -1;
    int selectionEnd_ = -1;
};

} // namespace widgets
