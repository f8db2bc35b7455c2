#pragma once

// A console-style, editable view of LogLines: the traffic log and the bulletin history. Lines are laid
// out on a grid of one column per character (tabs run to the next tab stop), optionally wrapped at
// blanks, and only what is visible is drawn, so neither the amount of text nor the length of its lines
// costs anything per change. Changes made by the program are repainted at most once per frame.

#include "core/ConsoleGrid.h"
#include "core/LogLines.h"
#include "widgets/ConsoleRowPainter.h"
#include "widgets/ConsoleTextEvents.h"
#include "widgets/FramePacer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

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

signals:
    /// Text put on top by InsertAtTop, as it was given.
    void insertedAtTop(std::string_view text);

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
    friend class ConsoleAccessible;
    friend class ConsoleTextEvents;

    /// Pixels between the frame and the text.
    static constexpr int Margin = 3;

    /// The text as laid out at the view's present width.
    core::ConsoleGrid Grid() const;
    int WrapColumns() const;
    /// The rows from the first shown line down, as many as fill the view (and one more).
    std::vector<core::GridRow> VisibleRows() const;
    /// Whole rows the view holds, at least one.
    int RowsFitting() const;
    /// Where the character at `index` of `row` starts, in pixels from the content's left.
    int XOf(const core::GridRow& row, int index) const;
    core::LogPosition PositionAt(QPoint viewportPoint) const;

    void PresentFrame();
    void UpdateScrollBars();
    void EnsureCaretVisible();
    void PaintSelection(QPainter& painter, const core::GridRow& row, int top) const;
    void RestartBlink();

    void MoveCaret(core::LogPosition to, bool extendSelection);
    void ChangedByUser();
    void DeleteSelectionOr(core::LogPosition other);
    void Cut();
    void Copy() const;
    void Paste();

    core::LogLines lines_;
    core::LogPosition caret_;
    core::LogPosition anchor_;
    bool wordWrap_ = false;
    FramePacer frame_;
    bool followCaret_ = false;
    QBasicTimer blink_;
    bool caretShown_ = true;
    ConsoleRowPainter rowPainter_;
    // After lines_, caret_ and anchor_, which it reads.
    ConsoleTextEvents textEvents_{*this};
};

} // namespace widgets
