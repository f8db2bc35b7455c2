#pragma once

// A console-style, editable view of a ConsoleDocument: the traffic log and the bulletin history. Lines
// are laid out on a grid of one column per character (tabs run to the next tab stop), optionally
// wrapped at blanks, and only what is visible is drawn, so neither the amount of text nor the length of
// its lines costs anything per change. Every change to the document requests a frame; the program's
// changes are shown at most once per frame, and a frame that only brings new lines in moves what is on
// screen by blitting and draws just the new rows.
//
// The view draws what the document says lies on its lines: the watch's marks and the find's matches.
// Each entry keeps its arrival time, which a gutter shows on demand; a find bar below the text sets what
// the document finds, and goes from match to match while the text keeps changing; the text can be saved
// to a file.

#include "console/ConsoleDocument.h"
#include "console/ConsoleRowPainter.h"
#include "console/ConsoleTextEvents.h"
#include "logmodel/ConsoleGrid.h"
#include "logmodel/LineSearch.h"
#include "logmodel/LogChange.h"
#include "logmodel/LogLines.h"
#include "widgets/FramePacer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>

#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QAction;

namespace console {

class FindBar;

class ConsoleView : public QAbstractScrollArea {
    Q_OBJECT

public:
    /// Shows `document` and edits it as the operator does; the document is not the view's and must
    /// outlive it.
    explicit ConsoleView(ConsoleDocument* document, QWidget* parent = nullptr);

    ConsoleDocument& Document() const { return *document_; }
    /// Long lines wrap at blanks to the view's width instead of scrolling sideways.
    void SetWordWrap(bool wrap);

    // The text.

    const logmodel::LogLines& Lines() const { return document_->Lines(); }
    int LineCount() const { return Lines().LineCount(); }
    /// The text with lines joined by LF, as shown.
    QString toPlainText() const;
    /// Replaces the document's whole text; the caret goes to the start.
    void setPlainText(const QString& text);

    // The caret and the selection. After an append the caret is at the end and a selection is given
    // up; insertions at the top leave them on the text they were on.

    logmodel::LogPosition Caret() const { return caret_; }
    /// Where the selection started; the caret's own place when nothing is selected.
    logmodel::LogPosition Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    /// The selected text as it is copied: with the times of its entries while the gutter shows them.
    QString SelectedText() const;
    /// Selects from `anchor` to `caret` as the operator's keys do: the caret comes into view and a
    /// screen reader hears of it at once.
    void Select(logmodel::LogPosition anchor, logmodel::LogPosition caret);
    void SelectAll();
    /// Replaces the selection by `text` in the document, as typing or pasting does.
    void InsertText(const QString& text);

    // Where the text is on screen.

    /// The text as laid out at the view's present width.
    logmodel::ConsoleGrid Grid() const;
    /// Where the character at `at` is drawn, in the viewport's coordinates; a line break takes a cell.
    QRect CharacterRect(logmodel::LogPosition at) const;
    /// The character drawn at `point` of the viewport, past a row's end its line break; nothing off the
    /// rows.
    std::optional<logmodel::LogPosition> CharacterAt(QPoint point) const;
    /// Scrolls as little as shows the character at `at`.
    void EnsureVisible(logmodel::LogPosition at);

    // Times.

    /// Shows each entry's arrival time, local time to the millisecond, left of its first line.
    void SetTimeGutter(bool shown);
    bool TimeGutter() const { return timeGutter_; }

    // Find (Ctrl+F, F3, Shift+F3): the bar below the text sets the document's pattern; the match gone to
    // is selected, and is the view's own, as the caret is.

    bool FindOpen() const;
    /// Opens the bar and puts the focus in it, finding what it holds.
    void OpenFind();
    /// Closes the bar, finds nothing and gives the focus back to the text.
    void CloseFind();
    /// Goes to the next match after the caret, going round at the end; opens the bar while it is closed
    /// or empty.
    void FindNext();
    /// Goes to the last match before the selection, going round at the start.
    void FindPrevious();
    /// Finds `pattern` from now on, ignoring case unless `matchCase`; goes to the first match from the
    /// start of the selection on, so typing more stays on it.
    void SetFindPattern(const QString& pattern, bool matchCase);
    int MatchCount() const { return int(document_->Find().Matches().size()); }
    /// The index of the match gone to, or nothing when none is or it went with its line.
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

    // Following the document (ConsoleView.cpp).
    /// Each change: the reader's events, the caret and the selection, and a frame.
    void TextChanged(const logmodel::LogChange& change);
    /// Marks laid or matches found on lines other than with the text: drawn at the next frame.
    void MarksChanged(std::int64_t firstId, std::int64_t endId);
    /// Keeps what the operator is looking at in place while text comes in above it.
    void KeepScrolledText(int linesAbove);
    void RestartBlink();

    // Layout (ConsoleViewLayout.cpp).
    int WrapColumns() const;
    /// Where the text begins, past the margin and the time gutter.
    int TextLeft() const;
    int GutterWidth() const;
    /// The rows from the first shown line down, as many as fill the view (and one more).
    std::vector<logmodel::GridRow> VisibleRows() const;
    /// Whole rows the view holds, at least one.
    int RowsFitting() const;
    /// Rows from the top of the view down to the row holding `at`; negative above the view. Counting
    /// stops at `limit` rows.
    int RowsFromTop(logmodel::LogPosition at, int limit = INT_MAX) const;
    /// Where the character at `index` of `row` starts, in pixels from the content's left.
    int XOf(const logmodel::GridRow& row, int index) const;
    /// The caret's place nearest to `viewportPoint`, as a click puts it.
    logmodel::LogPosition PositionAt(QPoint viewportPoint) const;
    void UpdateScrollBars();
    void EnsureCaretVisible() { EnsureVisible(caret_); }

    // Frames (ConsoleViewFrame.cpp).
    void PresentFrame();
    Shown NowShown() const;
    /// Draws what changed since `before`: new rows only, when the rest just moved.
    void RepaintChanges(const Shown& before, const Shown& now);
    void RepaintAll();
    /// The rows of the lines whose marks changed since the last frame.
    void RepaintMarkedLines();
    /// The top of the row where the line of `id` begins, or nothing when it lies below the view.
    std::optional<int> RowTop(std::int64_t id) const;

    // Drawing (ConsoleViewPaint.cpp).
    void PaintSelection(QPainter& painter, const logmodel::GridRow& row, int top) const;
    void PaintMatches(QPainter& painter, const logmodel::GridRow& row, int top) const;
    void PaintLineMark(QPainter& painter, const logmodel::GridRow& row, int top) const;
    void PaintMarkedStretches(QPainter& painter, const logmodel::GridRow& row, int top) const;
    void PaintTime(QPainter& painter, const logmodel::GridRow& row, int top) const;

    // The operator's keys and mouse (ConsoleViewInput.cpp).
    void HandleKey(QKeyEvent* event);
    void MoveCaret(logmodel::LogPosition to, bool extendSelection);
    void ChangedByUser();
    void DeleteSelectionOr(logmodel::LogPosition other);
    void Cut();
    void Copy() const;
    void Paste();
    void CreateActions();

    // Find (ConsoleViewFind.cpp).
    /// Puts the find bar below the text, where the text makes room for it.
    void PlaceFindBar();
    /// Makes `match` the one gone to, selects it and shows it; nothing for none.
    void GoToMatch(const std::optional<logmodel::LineMatch>& match);
    /// The frame, and before going from a match: a match gone to that went with its line is gone, and no
    /// other takes its place. The bar counts the matches.
    void FollowMatches();
    bool IsCurrentMatch(const logmodel::LineMatch& match) const { return currentMatch_ == match; }
    void ShowMatchCount();

    /// The lines from `from` to `to` as shown, each entry's first line after its time while the gutter
    /// shows times.
    QString TextBetween(logmodel::LogPosition from, logmodel::LogPosition to) const;

    ConsoleDocument* document_;
    logmodel::LogPosition caret_;
    logmodel::LogPosition anchor_;
    bool wordWrap_ = false;
    bool timeGutter_ = false;
    widgets::FramePacer frame_;
    bool followCaret_ = false;
    bool repaintAll_ = false;
    bool presenting_ = false;
    std::uint64_t resets_ = 0;
    Shown shown_;
    QBasicTimer blink_;
    bool caretShown_ = true;
    ConsoleRowPainter rowPainter_;
    // The ids of the lines whose marks changed since the last frame: [first, end).
    std::optional<std::pair<std::int64_t, std::int64_t>> markedLines_;
    FindBar* findBar_ = nullptr;
    /// The match gone to, by line id and column, so it moves with its line.
    std::optional<logmodel::LineMatch> currentMatch_;
    QList<QAction*> contextActions_;
    ConsoleTextEvents textEvents_{*this};
};

} // namespace console
