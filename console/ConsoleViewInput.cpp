// What the operator does to the console view: the keys, the mouse, the clipboard and the context menu.

#include "console/ConsoleView.h"

#include "console/CaretMove.h"
#include "widgets/Handler.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <optional>

namespace console {

using logmodel::LogPosition;

void ConsoleView::MoveCaret(LogPosition to, bool extendSelection)
{
    caret_ = Lines().Clamp(to);
    if (!extendSelection)
        anchor_ = caret_;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    textEvents_.CaretMoved();
}

void ConsoleView::ChangedByUser()
{
    UpdateScrollBars();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

void ConsoleView::DeleteSelectionOr(LogPosition other)
{
    if (!HasSelection())
        anchor_ = Lines().Clamp(other);
    InsertText(QString());
}

void ConsoleView::Cut()
{
    Copy();
    DeleteSelectionOr(caret_);
}

void ConsoleView::Copy() const
{
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void ConsoleView::Paste()
{
    InsertText(QApplication::clipboard()->text());
}

void ConsoleView::CreateActions()
{
    // Keys that work while the view or its find bar has the focus.
    auto add = [this](const QString& text, QKeySequence::StandardKey key, void (ConsoleView::*slot)()) {
        auto* action = new QAction(text, this);
        action->setShortcuts(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        widgets::ConnectHandler(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    add(tr("&Find..."), QKeySequence::Find, &ConsoleView::OpenFind)->setObjectName(QStringLiteral("find"));
    add(tr("Find &Next"), QKeySequence::FindNext, &ConsoleView::FindNext);
    add(tr("Find Pre&vious"), QKeySequence::FindPrevious, &ConsoleView::FindPrevious);
    add(tr("Save &As..."), QKeySequence::Save, &ConsoleView::SaveAs)->setObjectName(QStringLiteral("saveAs"));
}

void ConsoleView::AddContextActions(const QList<QAction*>& actions)
{
    contextActions_ += actions;
}

void ConsoleView::keyPressEvent(QKeyEvent* event)
{
    // Keys edit as the menu's commands do, and are handlers as they are.
    widgets::RunHandler([this, event] { HandleKey(event); }, this);
}

void ConsoleView::HandleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FindOpen()) {
        CloseFind();
        return;
    }
    const logmodel::ConsoleGrid grid = Grid();
    if (const std::optional<CaretMove> move = CaretMoveFor(*event, grid, caret_, RowsFitting())) {
        MoveCaret(move->to, move->extendSelection);
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::Delete)) {
        DeleteSelectionOr(grid.NextCharacter(caret_));
    } else if (event->key() == Qt::Key_Backspace) {
        DeleteSelectionOr(grid.PreviousCharacter(caret_));
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        InsertText(QStringLiteral("\n"));
    } else if (!event->text().isEmpty() && event->text().front().isPrint()) {
        InsertText(event->text());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ConsoleView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void ConsoleView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        MoveCaret(PositionAt(event->position().toPoint()), true);
}

void ConsoleView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const logmodel::LogRange word = Grid().WordAround(PositionAt(event->position().toPoint()));
    anchor_ = word.start;
    MoveCaret(word.end, true);
}

void ConsoleView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    auto add = [this, &menu](const QString& text, auto slot) {
        QAction* action = menu.addAction(text);
        widgets::ConnectHandler(action, &QAction::triggered, this, slot);
        return action;
    };
    add(tr("Cu&t"), &ConsoleView::Cut)->setEnabled(HasSelection());
    add(tr("&Copy"), &ConsoleView::Copy)->setEnabled(HasSelection());
    add(tr("&Paste"), &ConsoleView::Paste);
    menu.addSeparator();
    add(tr("Select &All"), &ConsoleView::SelectAll);
    menu.addSeparator();
    // The view's own actions, with the keys they answer to.
    for (QAction* own : actions())
        menu.addAction(own);
    if (!contextActions_.isEmpty()) {
        menu.addSeparator();
        menu.addActions(contextActions_);
    }
    menu.exec(event->globalPos());
}

} // namespace console
