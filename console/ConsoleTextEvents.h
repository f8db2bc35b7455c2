#pragma once

// What a screen reader is told of the changes to a console view's text, as its document tells them. The
// program's own, the appends with the trim that makes room for them and the insertions at the top, are
// gathered and told at the view's next frame: one removal from the top and one insertion covering
// everything since the last frame, then where the caret is. Any other change (the operator's edits, a
// trim at the bottom, a new text) is told at once, after what was gathered; so are the caret's moves.
// Nothing is gathered or told while no assistive technology listens: a change then costs one
// QAccessible::isActive().

#include "logmodel/LogChange.h"

#include <string>

namespace logmodel {
class TextBeforeChange;
}

namespace console {

class ConsoleView;

class ConsoleTextEvents {
public:
    explicit ConsoleTextEvents(ConsoleView& view);

    /// Right after each change to the view's text, before the view moves its caret for it.
    void TextChanged(const logmodel::LogChange& change);
    /// The caret or the selection moved, or the view moved them after a change.
    void CaretMoved();
    /// The view's frame: tells what was gathered since the last one.
    void Present();

private:
    bool Listening();
    void Appended(const logmodel::LogChange& change);
    void InsertedAtTop(const logmodel::LogChange& change);
    /// Lines went from the top before an append; `text` is the text before it.
    void Trim(const logmodel::LogChange& change, const logmodel::TextBeforeChange& text);
    /// Tells what was gathered, reading the text as `text` has it; then, if `withCaret`, the caret.
    void Tell(const logmodel::TextBeforeChange& text, bool withCaret);
    /// Tells a change at once, after what was gathered.
    void TellNow(const logmodel::LogChange& change);
    void TellCaret(const logmodel::TextBeforeChange& text);

    ConsoleView& view_;

    // Gathered since the last frame: bytes taken from the top, in the order they went, and the stretch
    // of new text, which runs to the end of the text after appends.
    std::string removedFromTop_;
    bool inserting_ = false;
    bool insertingToEnd_ = false;
    logmodel::LogPosition insertFrom_;
    logmodel::LogPosition insertTo_;

    // What the reader was told last; -1 when it was told nothing yet.
    int caretOffset_ = -1;
    int selectionStart_ = -1;
    int selectionEnd_ = -1;
};

} // namespace console
