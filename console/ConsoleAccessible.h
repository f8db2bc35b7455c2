#pragma once

// What assistive technology reads of the console view: its text by offsets into the text as shown
// (lines joined by "\n", every byte one character), the caret and the selection, items of text by
// character, word, sentence, row and line, where each character is drawn, and edits through the
// editable-text interface. Offsets map to lines through a prefix sum of line lengths, so no question
// but one for the whole text builds the whole text.

namespace console {

/// Makes Qt's accessibility use the console view's own interface; safe to call more than once.
void InstallConsoleAccessible();

} // namespace console
