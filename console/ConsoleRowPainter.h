#pragma once

// The console view's font as a grid of equal cells, and one row of 8-bit text drawn on it. Characters of
// the font go out as one glyph run placed on the grid, with no text shaping; symbols standing for
// controls, and characters only other fonts have, are drawn one by one at their cell.

#include <QFont>
#include <QRawFont>

#include <string_view>

class QPainter;

namespace console {

class ConsoleRowPainter {
public:
    /// One column per character needs a fixed-pitch font; the digit zero stands for every cell.
    void SetFont(const QFont& font);

    int CellWidth() const { return cellWidth_; }
    int LineHeight() const { return lineHeight_; }

    /// Draws, in the painter's pen, the characters of `text` whose columns lie in firstColumn..lastColumn,
    /// with column 0 at `left` and the row's top at `top`. Tabs run to the next tab stop.
    void Paint(QPainter& painter, std::string_view text, int left, int top, int firstColumn,
               int lastColumn) const;

private:
    QRawFont rawFont_;
    int cellWidth_ = 1;
    int lineHeight_ = 1;
    int ascent_ = 0;
};

} // namespace console
