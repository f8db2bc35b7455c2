// The console view's side of finding: the find bar below the text sets the pattern the document finds,
// the document says which match comes next from the caret, and the view goes there, selects it and
// shows it. The match gone to is the view's, held by its line's id so it moves with its line.

#include "console/ConsoleView.h"

#include "console/FindBar.h"
#include "widgets/FeedText.h"
#include "widgets/Handler.h"

#include <algorithm>

namespace console {

bool ConsoleView::FindOpen() const
{
    return findBar_ && !findBar_->isHidden();
}

void ConsoleView::OpenFind()
{
    if (!findBar_) {
        findBar_ = new FindBar(this);
        widgets::ConnectHandler(findBar_, &FindBar::patternChanged, this, &ConsoleView::SetFindPattern);
        widgets::ConnectHandler(findBar_, &FindBar::nextRequested, this, &ConsoleView::FindNext);
        widgets::ConnectHandler(findBar_, &FindBar::previousRequested, this, &ConsoleView::FindPrevious);
        widgets::ConnectHandler(findBar_, &FindBar::closeRequested, this, &ConsoleView::CloseFind);
    }
    findBar_->show();
    PlaceFindBar();
    findBar_->Activate();
    SetFindPattern(findBar_->Pattern(), findBar_->MatchCase());
}

void ConsoleView::CloseFind()
{
    if (!FindOpen())
        return;
    findBar_->hide();
    PlaceFindBar();
    document_->SetFindPattern({}, false);
    currentMatch_.reset();
    setFocus(Qt::OtherFocusReason);
    RepaintAll();
}

void ConsoleView::FindNext()
{
    if (!FindOpen() || document_->Find().Pattern().empty())
        return OpenFind();
    FollowMatches();
    GoToMatch(document_->NextMatch(caret_, false));
}

void ConsoleView::FindPrevious()
{
    if (!FindOpen() || document_->Find().Pattern().empty())
        return OpenFind();
    FollowMatches();
    GoToMatch(document_->NextMatch(std::min(anchor_, caret_), true));
}

void ConsoleView::SetFindPattern(const QString& pattern, bool matchCase)
{
    document_->SetFindPattern(widgets::EncodeWindows1252(pattern), matchCase);
    currentMatch_.reset();
    GoToMatch(document_->NextMatch(std::min(anchor_, caret_), false));
    ShowMatchCount();
    RepaintAll();
}

std::optional<int> ConsoleView::CurrentMatch() const
{
    if (!currentMatch_)
        return std::nullopt;
    const int index = document_->Find().IndexOf(*currentMatch_);
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

void ConsoleView::GoToMatch(const std::optional<logmodel::LineMatch>& match)
{
    if (!match)
        return;
    currentMatch_ = *match;
    const logmodel::LogRange range = document_->RangeOf(*match);
    // As the find has always done: the reader hears of it with the next change it is told.
    anchor_ = Lines().Clamp(range.start);
    caret_ = Lines().Clamp(range.end);
    EnsureCaretVisible();
    ShowMatchCount();
    RepaintAll();
}

void ConsoleView::FollowMatches()
{
    if (document_->Find().Pattern().empty())
        return;
    // A match trimmed away is gone, never another one in its place.
    if (currentMatch_ && !CurrentMatch())
        currentMatch_.reset();
    ShowMatchCount();
}

void ConsoleView::ShowMatchCount()
{
    if (findBar_)
        findBar_->ShowCount(MatchCount(), CurrentMatch().value_or(-1));
}

void ConsoleView::PlaceFindBar()
{
    const int height = FindOpen() ? findBar_->sizeHint().height() : 0;
    if (viewportMargins().bottom() != height)
        setViewportMargins(0, 0, 0, height);
    const QRect text = viewport()->geometry();
    if (FindOpen())
        findBar_->setGeometry(QRect(text.left(), text.bottom() + 1, text.width(), height));
}

} // namespace console
