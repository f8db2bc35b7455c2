#pragma once

// The traffic log's view: a console-style, editable view of LogLines. Lines are laid out on a grid of
// one column per character (tabs run to the next tab stop) and only the visible part of the visible
// lines is drawn, so neither the log's size nor the length of its lines costs anything per append.
// Appends are repainted at most once per frame.

#include "log/LogLines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTimer>

#include <string_view>

class QMenu;

class TrafficLogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TrafficLogView(QWidget* parent = nullptr);

    /// Appends an entry as the log's rules say and puts the caret after it; the view shows it, scrolled
    /// into view, at its next frame.
    void Append(std::string_view entry);

    const feed::LogLines& Lines() const { return lines_; }
    int LineCount() const { return lines_.LineCount(); }

    /// The text with lines joined by LF, as shown.
    QString toPlainText() const;
    /// Replaces the whole text; the caret goes to the start.
    void setPlainText(const QString& text);

    feed::LogPosition Caret() const { return caret_; }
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
    void PresentFrame();
    void ChangedByUser();
    void UpdateScrollBars();
    void EnsureCaretVisible();
    void MoveCaret(feed::LogPosition to, bool extendSelection);
    void DeleteSelectionOr(feed::LogPosition other);
    void Copy() const;
    void RestartBlink();

    int VisibleLines() const;
    int XOf(feed::LogPosition position) const;
    feed::LogPosition PositionAt(QPoint viewportPoint) const;
    void PaintLine(QPainter& painter, int line, int top, int firstColumn, int lastColumn) const;

    feed::LogLines lines_;
    feed::LogPosition caret_;
    feed::LogPosition anchor_;
    QTimer frame_;
    bool followCaret_ = false;
    QBasicTimer blink_;
    bool caretShown_ = true;
    int cellWidth_ = 1;
    int lineHeight_ = 1;
    int ascent_ = 0;
    long long framesPainted_ = 0;
};
