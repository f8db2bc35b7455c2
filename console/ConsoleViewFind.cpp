// The console view's side of finding: its commands hand over to its ConsoleFind, the text makes room for
// the find bar, and a match gone to is selected and shown.

#include "console/ConsoleView.h"

#include "console/ConsoleFind.h"

namespace console {

void ConsoleView::OpenFind()
{
    find_->Open();
}

void ConsoleView::CloseFind()
{
    find_->Close();
}

void ConsoleView::FindNext()
{
    find_->Next();
}

void ConsoleView::FindPrevious()
{
    find_->Previous();
}

void ConsoleView::SetFindPattern(const QString& pattern, bool matchCase)
{
    find_->SetPattern(pattern, matchCase);
}

int ConsoleView::MatchCount() const
{
    return find_->MatchCount();
}

std::optional<int> ConsoleView::CurrentMatch() const
{
    return find_->CurrentMatch();
}

void ConsoleView::PlaceFindBar()
{
    const int height = find_->BarHeight();
    if (viewportMargins().bottom() != height)
        setViewportMargins(0, 0, 0, height);
    const QRect text = viewport()->geometry();
    find_->PlaceBar(QRect(text.left(), text.bottom() + 1, text.width(), height));
}

void ConsoleView::ShowMatch(logmodel::LogPosition start, logmodel::LogPosition end)
{
    // As the find has always done: the reader hears of it with the next change it is told.
    anchor_ = Lines().Clamp(start);
    caret_ = Lines().Clamp(end);
    EnsureCaretVisible();
    RepaintAll();
}

} // namespace console
