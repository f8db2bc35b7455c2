// The view and its document: what each change does to the caret, the selection and what a screen
// reader is told, and when marks laid on lines are drawn; the text, the caret and the selection as the
// view's users see them. Layout is in ConsoleViewLayout.cpp, frames in ConsoleViewFrame.cpp, drawing in
// ConsoleViewPaint.cpp, the operator's keys and mouse in ConsoleViewInput.cpp, finding in
// ConsoleViewFind.cpp and saving in ConsoleViewSave.cpp.

#include "console/ConsoleView.h"

#include "console/ConsoleAccessible.h"
#include "console/SteadyScrollBar.h"
#include "widgets/FeedText.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>

namespace console {

using logmodel::LogChange;
using logmodel::LogPosition;

ConsoleView::ConsoleView(ConsoleDocument* document, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal));
    viewport()->setCursor(Qt::IBeamCursor);
    // Every pixel is painted, so nothing needs clearing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(document_, &ConsoleDocument::changed, this, &ConsoleView::TextChanged);
    connect(document_, &ConsoleDocument::marksChanged, this, &ConsoleView::MarksChanged);
    connect(&frame_, &widgets::FramePacer::tick, this, &ConsoleView::PresentFrame);
    changeEvent(nullptr);
    CreateActions();
    InstallConsoleAccessible();
}

void ConsoleView::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    RepaintAll();
}

void ConsoleView::TextChanged(const LogChange& change)
{
    // First, while the caret is still where it was: what the reader was not yet told is told as the text
    // was.
    textEvents_.TextChanged(change);
    const logmodel::LogLines& lines = Lines();
    switch (change.kind) {
    case LogChange::Kind::Appended:
        // The caret follows every append: a selection of the operator's is given up.
        if (HasSelection())
            repaintAll_ = true;
        caret_ = anchor_ = change.insertedTo;
        followCaret_ = true;
        break;
    case LogChange::Kind::InsertedAtTop:
    case LogChange::Kind::TrimmedAtBottom:
        // The operator's caret, selection and view stay with the text they were on.
        caret_ = lines.Clamp(logmodel::PositionAfter(change, caret_));
        anchor_ = lines.Clamp(logmodel::PositionAfter(change, anchor_));
        if (change.kind == LogChange::Kind::InsertedAtTop)
            KeepScrolledText(change.insertedTo.line);
        else
            textEvents_.CaretMoved();
        break;
    case LogChange::Kind::Edited:
        if (change.byOperator) {
            caret_ = anchor_ = lines.Clamp(change.insertedTo);
            ChangedByUser();
        } else {
            // The program's own: the operator's caret and selection stay with the text they were on.
            caret_ = lines.Clamp(logmodel::PositionAfter(change, caret_));
            anchor_ = lines.Clamp(logmodel::PositionAfter(change, anchor_));
        }
        textEvents_.CaretMoved();
        break;
    case LogChange::Kind::Reset:
        caret_ = anchor_ = {};
        ++resets_;
        textEvents_.CaretMoved();
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        UpdateScrollBars();
        RepaintAll();
        break;
    }
    frame_.Request();
}

void ConsoleView::MarksChanged(std::int64_t firstId, std::int64_t endId)
{
    // At the frame, the rows of those lines are where the frame puts them, new lines are drawn anyway,
    // and many marks laid at once are drawn once.
    markedLines_ = markedLines_ ? std::pair(std::min(markedLines_->first, firstId),
                                            std::max(markedLines_->second, endId))
                                : std::pair(firstId, endId);
    frame_.Request();
}

void ConsoleView::KeepScrolledText(int linesAbove)
{
    QScrollBar* vertical = verticalScrollBar();
    if (vertical->value() == 0 || linesAbove == 0)
        return;
    presenting_ = true;
    vertical->setMaximum(vertical->maximum() + linesAbove);
    vertical->setValue(vertical->value() + linesAbove);
    presenting_ = false;
}

QString ConsoleView::toPlainText() const
{
    return widgets::ForMultiLineView(Lines().Text("\n"));
}

void ConsoleView::setPlainText(const QString& text)
{
    document_->SetText(widgets::EncodeWindows1252(text));
}

QString ConsoleView::SelectedText() const
{
    return TextBetween(anchor_, caret_);
}

void ConsoleView::Select(LogPosition anchor, LogPosition caret)
{
    anchor_ = Lines().Clamp(anchor);
    MoveCaret(caret, true);
}

void ConsoleView::SelectAll()
{
    anchor_ = {};
    caret_ = Lines().End();
    RepaintAll();
    textEvents_.CaretMoved();
}

void ConsoleView::InsertText(const QString& text)
{
    document_->Edit(anchor_, caret_, widgets::EncodeWindows1252(text));
}

void ConsoleView::SetTimeGutter(bool shown)
{
    if (shown == timeGutter_)
        return;
    timeGutter_ = shown;
    UpdateScrollBars();
    RepaintAll();
}

void ConsoleView::RestartBlink()
{
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && hasFocus())
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void ConsoleView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    PlaceFindBar();
    RepaintAll();
}

void ConsoleView::scrollContentsBy(int, int)
{
    if (!presenting_)
        RepaintAll();
}

void ConsoleView::focusInEvent(QFocusEvent* event)
{
    RestartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void ConsoleView::focusOutEvent(QFocusEvent* event)
{
    blink_.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void ConsoleView::changeEvent(QEvent* event)
{
    if (event)
        QAbstractScrollArea::changeEvent(event);
    if (event && event->type() != QEvent::FontChange)
        return;
    rowPainter_.SetFont(font());
    UpdateScrollBars();
    RepaintAll();
}

void ConsoleView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != blink_.timerId())
        return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    viewport()->update();
}

} // namespace console
