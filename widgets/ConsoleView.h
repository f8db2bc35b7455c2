#pragma once

// A console-style, editable view of LogLines: the traffic log and the bulletin history. Lines are laid
// out on a grid of one column per character (tabs run to the next tab stop), optionally wrapped at
// blanks, and only what is visible is drawn, so neither the amount of text nor the length of its lines
// costs anything per change. Changes made by the program are repainted at most once per frame.

#include "core/LogLines.h"
#include "widgets/FramePacer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>

#include <string_view>
#include <vector>

namespace widgets {

class ConsoleView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ConsoleView(QWidget* parent = nullptr);

    /// Long lines wrap at blanks to the view's width instead of scrolling sideways.
    void SetWordWrap(bool wrap);

    /// Appends an entry by the traffic log's rules and puts the caret after it; the view shows it,
    /// scrolled into view, at its next frame.
    void Append(std::string_view entry);
    /// Inserts `text` (line breaks included) at the very start; what the operator is looking at stays
    /// where it is unless the view shows the top.
    void InsertAtTop(std::string_view text);

    const core::LogLines& Lines() const { return lines_; }
    int LineCount() const { return lines_.LineCount(); }

    /// The text with lines joined by LF, as shown.
    QString toPlainText() const;
    /// Replaces the whole text; the caret goes to the start.
    void setPlainText(const QString& text);

    core::LogPosition Caret() const { return caret_; }
    bool HasSelection() const { return caret_ != anchor_; }
    QString SelectedText() const;
    void SelectAll();
    /// Replaces the selection by `text`, as typing or pasting does.
    void InsertText(const QString& text);

    /// Frames painted so far.
    long long FramesPainted() const { return framesPainted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    /// Where a visual row starts: a line, and the index of its first character.
    struct Row {
        int line;
        int start;
        int end;
    };

    void PresentFrame();
    void ChangedByUser();
    void UpdateScrollBars();
    void EnsureCaretVisible();
    void MoveCaret(core::LogPosition to, bool extendSelection);
    void MoveVertically(int rows, bool extendSelection);
    void DeleteSelectionOr(core::LogPosition other);
    void Copy() const;
    void RestartBlink();

    int WrapColumns() const;
    /// The visual rows of a line: one unless it wraps.
    std::vector<Row> RowsOf(int line) const;
    /// The rows from the first shown line down, as many as fill the view (and one more).
    std::vector<Row> VisibleRows() const;
    /// Whole rows the view holds, at least one.
    int RowsFitting() const;
    /// The highest line the view may start at and still show `rows` rows from the top of `line` on:
    /// the lines above it are taken in while they fit.
    int FirstLineFitting(int line, int rows) const;
    int RowHoldingCaret(const std::vector<Row>& rows, core::LogPosition position) const;
    int XOf(const Row& row, int column) const;
    int ColumnAt(const Row& row, int x) const;
    core::LogPosition PositionAt(QPoint viewportPoint) const;
    void PaintRow(QPainter& painter, const Row& row, int top, int firstColumn, int lastColumn) const;

    core::LogLines lines_;
    core::LogPosition caret_;
    core::LogPosition anchor_;
    bool wordWrap_ = false;
    FramePacer frame_;
    bool followCaret_ = false;
    QBasicTimer blink_;
    bool caretShown_ = true;
    QRawFont rawFont_;
    int cellWidth_ = 1;
    int lineHeight_ = 1;
    int ascent_ = 0;
    long long framesPainted_ = 0;
};

} // namespace widgets
