#include "console/CaretMove.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace console {

namespace {

using logmodel::ConsoleGrid;
using logmodel::LogPosition;
using Key = QKeySequence;

struct Binding {
    Key::StandardKey move;
    Key::StandardKey select;
    LogPosition (*motion)(const ConsoleGrid& grid, LogPosition caret, int pageRows);
};

// The first binding the key matches wins; a platform may give one key to several standard keys.
constexpr Binding kBindings[] = {
    {Key::MoveToNextLine, Key::SelectNextLine,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.RowsAway(caret, 1); }},
    {Key::MoveToPreviousLine, Key::SelectPreviousLine,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.RowsAway(caret, -1); }},
    {Key::MoveToNextPage, Key::SelectNextPage,
     [](const ConsoleGrid& grid, LogPosition caret, int page) { return grid.RowsAway(caret, page); }},
    {Key::MoveToPreviousPage, Key::SelectPreviousPage,
     [](const ConsoleGrid& grid, LogPosition caret, int page) { return grid.RowsAway(caret, -page); }},
    {Key::MoveToNextChar, Key::SelectNextChar,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.NextCharacter(caret); }},
    {Key::MoveToPreviousChar, Key::SelectPreviousChar,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.PreviousCharacter(caret); }},
    {Key::MoveToNextWord, Key::SelectNextWord,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.WordEnd(caret); }},
    {Key::MoveToPreviousWord, Key::SelectPreviousWord,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.WordStart(caret); }},
    {Key::MoveToStartOfLine, Key::SelectStartOfLine,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.LineStart(caret); }},
    {Key::MoveToEndOfLine, Key::SelectEndOfLine,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.LineEnd(caret); }},
    // A line is the only block there is.
    {Key::MoveToStartOfBlock, Key::SelectStartOfBlock,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.LineStart(caret); }},
    {Key::MoveToEndOfBlock, Key::SelectEndOfBlock,
     [](const ConsoleGrid& grid, LogPosition caret, int) { return grid.LineEnd(caret); }},
    {Key::MoveToStartOfDocument, Key::SelectStartOfDocument,
     [](const ConsoleGrid& grid, LogPosition, int) { return grid.DocumentStart(); }},
    {Key::MoveToEndOfDocument, Key::SelectEndOfDocument,
     [](const ConsoleGrid& grid, LogPosition, int) { return grid.DocumentEnd(); }},
};

} // namespace

std::optional<CaretMove> CaretMoveFor(const QKeyEvent& event, const ConsoleGrid& grid, LogPosition caret,
                                      int pageRows)
{
    for (const Binding& binding : kBindings) {
        const bool select = event.matches(binding.select);
        if (select || event.matches(binding.move))
            return CaretMove{binding.motion(grid, caret, pageRows), select};
    }
    return std::nullopt;
}

} // namespace console
