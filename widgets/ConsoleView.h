#pragma once

// A console-style, editable view of LogLines: the traffic log and the bulletin history. Lines are laid
// out on a grid of one column per character (tabs run to the next tab stop), optionally wrapped at
// blanks, and only what is visible is drawn, so neither the amount of text nor the length of its lines
// costs anything per change. Changes made by the program are shown at most once per frame, and a frame
// that only brings new lines in moves what is on screen by blitting and draws just the new rows.
//
// Each entry keeps its arrival time, which a gutter shows on demand; a find bar below the text finds
// and highlights every match while the text keeps changing; the text can be saved to a file.

#include "core/ConsoleGrid.h"
#include "core/LineSearch.h"
#include "core/LogLines.h"
#include "widgets/ConsoleRowPainter.h"
#include "widgets/ConsoleTextEvents.h"
#include "widgets/FramePacer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QAction;

namespace widgets {

class FindBar;

class ConsoleView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ConsoleView(QWidget* parent = nullptr);

    /// Long lines wrap at blanks to the view's width instead of scrolling sideways.
    void SetWordWrap(bool wrap);

    // The text.

    /// Appends an entry by the traffic log's rules and puts the caret after it; the view shows it,
    /// scrolled into view, at its next frame. `time`: when the entry arrived, UTC microseconds.
    void Append(std::string_view entry, std::int64_t time = core::LogLines::NoTime);
    /// Inserts `text` (line breaks included) at the very start; what the operator is looking at stays
    /// where it is unless the view shows the top.
    void InsertAtTop(std::string_view text, std::int64_t time = core::LogLines::NoTime);
    /// After each insertion at the top, whole entries leave from the bottom until at most `lines` remain;
    /// 0, the default: no cap.
    void SetBottomCap(int lines) { bottomCap_ = lines; }

    const core::LogLines& Lines() const { return lines_; }
    int LineCount() const { return lines_.LineCount(); }

    /// The text with lines joined by LF, as shown.
    QString toPlainText() const;
    /// Replaces the whole text; the caret goes to the start.
    void setPlainText(const QString& text);

    core::LogPosition Caret() const { return caret_; }
    bool HasSelection() const { return caret_ != anchor_; }
    /// The selected text as it is copied: with the times of its entries while the gutter shows them.
    QString SelectedText() const;
    void SelectAll();
    /// Replaces the selection by `text`, as typing or pasting does.
    void InsertText(const QString& text);

    // Times.

    /// Shows each entry's arrival time, local time to the millisecond, left of its first line.
    void SetTimeGutter(bool shown);
    bool TimeGutter() const { return timeGutter_; }

    // Find (Ctrl+F, F3, Shift+F3).

    /// Opens the find bar below the text and puts the focus in it.
    void OpenFind();
    void CloseFind();
    /// Selects the next (previous) match after (before) the caret, going round at the end.
    void FindNext();
    void FindPrevious();
    /// Finds `pattern` from now on, ignoring case unless `matchCase`; every match is highlighted.
    void SetFindPattern(const QString& pattern, bool matchCase);
    int MatchCount() const { return int(search_.Matches().size()); }
    /// The index of the selected match, or nothing when none is selected or it was trimmed away.
    std::optional<int> CurrentMatch() const;

    // Save (Ctrl+S).

    /// The whole text as the view shows it, times included while the gutter shows them.
    QString TextAsShown() const;
    /// Writes TextAsShown() as UTF-8 to `path`, all or nothing; on failure `error` says why.
    bool SaveTo(const QString& path, QString& error) const;
    /// Asks for a file and saves there; a failure is shown in a message box.
    void SaveAs();

    /// Actions the window adds to the context menu, after the view's own.
    void AddContextActions(const QList<QAction*>& actions);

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

    /// What was on screen after the last frame, to tell what the next one must draw.
    struct Shown {
        std::int64_t topId = 0;
        std::int64_t endId = 0;
        std::uint64_t editRevision = 0;
        std::uint64_t resets = 0;
        int horizontal = 0;
        QSize size;
    };

    // Layout (ConsoleView.cpp).
    /// The text as laid out at the view's present width.
    core::ConsoleGrid Grid() const;
    int WrapColumns() const;
    /// Where the text begins, past the margin and the time gutter.
    int TextLeft() const;
    int GutterWidth() const;
    /// The rows from the first shown line down, as many as fill the view (and one more).
    std::vector<core::GridRow> VisibleRows() const;
    /// Whole rows the view holds, at least one.
    int RowsFitting() const;
    /// Where the character at `index` of `row` starts, in pixels from the content's left.
    int XOf(const core::GridRow& row, int index) const;
    core::LogPosition PositionAt(QPoint viewportPoint) const;

    /// Keeps the bottom cap after an insertion at the top.
    void TrimBottom();

    // Frames (ConsoleView.cpp).
    void PresentFrame();
    Shown NowShown() const;
    /// Draws what changed since `before`: new rows only, when the rest just moved.
    void RepaintChanges(const Shown& before, const Shown& now);
    void RepaintAll();
    /// The top of the row where the line of `id` begins, or nothing when it lies below the view.
    std::optional<int> RowTop(std::int64_t id, std::int64_t topId) const;
    void UpdateScrollBars();
    void EnsureCaretVisible() { EnsureVisible(caret_); }
    /// Scrolls as little as shows the character at `at`.
    void EnsureVisible(core::LogPosition at);
    void RestartBlink();

    // Drawing (ConsoleViewPaint.cpp).
    void PaintSelection(QPainter& painter, const core::GridRow& row, int top) const;
    void PaintMatches(QPainter& painter, const core::GridRow& row, int top) const;
    void PaintTime(QPainter& painter, const core::GridRow& row, int top) const;

    // The operator's keys and mouse (ConsoleViewInput.cpp).
    void MoveCaret(core::LogPosition to, bool extendSelection);
    void ChangedByUser();
    void DeleteSelectionOr(core::LogPosition other);
    void Cut();
    void Copy() const;
    void Paste();
    void CreateActions();

    // Find (ConsoleViewFind.cpp).
    /// Puts the find bar below the text, where the text makes room for it.
    void PlaceFindBar();
    void UpdateSearch();
    void SelectMatch(int index);
    void ShowMatchCount();

    /// The lines from `from` to `to` as shown, each entry's first line after its time while the gutter
    /// shows times.
    QString TextBetween(core::LogPosition from, core::LogPosition to) const;

    core::LogLines lines_;
    core::LogPosition caret_;
    core::LogPosition anchor_;
    bool wordWrap_ = false;
    int bottomCap_ = 0;
    bool timeGutter_ = false;
    FramePacer frame_;
    bool followCaret_ = false;
    bool repaintAll_ = false;
    bool presenting_ = false;
    std::uint64_t resets_ = 0;
    Shown shown_;
    QBasicTimer blink_;
    bool caretShown_ = true;
    ConsoleRowPainter rowPainter_;

    core::LineSearch search_;
    /// The match the operator went to, by line id and column, so it moves with its line.
    std::optional<core::LineMatch> current_;
    FindBar* findBar_ = nullptr;
    QList<QAction*> contextActions_;
    // After lines_, caret_ and anchor_, which it reads.
    ConsoleTextEvents textEvents_{*this};
};

} // namespace widgets
