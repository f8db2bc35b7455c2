// Finding text in the console view: the find bar, the matches kept current frame by frame, and going
// from match to match.

#include "widgets/ConsoleView.h"

#include "widgets/FeedText.h"
#include "widgets/FindBar.h"

#include <QScrollBar>

namespace widgets {

void ConsoleView::OpenFind()
{
    if (!findBar_) {
        findBar_ = new FindBar(this);
        connect(findBar_, &FindBar::patternChanged, this, &ConsoleView::SetFindPattern);
        connect(findBar_, &FindBar::nextRequested, this, &ConsoleView::FindNext);
        connect(findBar_, &FindBar::previousRequested, this, &ConsoleView::FindPrevious);
        connect(findBar_, &FindBar::closeRequested, this, &ConsoleView::CloseFind);
    }
    findBar_->show();
    PlaceFindBar();
    findBar_->Activate();
    SetFindPattern(findBar_->Pattern(), findBar_->MatchCase());
}

void ConsoleView::CloseFind()
{
    if (!findBar_ || findBar_->isHidden())
        return;
    findBar_->hide();
    PlaceFindBar();
    search_.SetPattern({}, false);
    search_.Update(lines_);
    current_.reset();
    setFocus(Qt::OtherFocusReason);
    RepaintAll();
}

void ConsoleView::PlaceFindBar()
{
    const bool shown = findBar_ && !findBar_->isHidden();
    const int height = shown ? findBar_->sizeHint().height() : 0;
    if (viewportMargins().bottom() != height)
        setViewportMargins(0, 0, 0, height);
    if (!shown)
        return;
    const QRect text = viewport()->geometry();
    findBar_->setGeometry(text.left(), text.bottom() + 1, text.width(), height);
}

void ConsoleView::SetFindPattern(const QString& pattern, bool matchCase)
{
    search_.SetPattern(EncodeWindows1252(pattern), matchCase);
    search_.Update(lines_);
    current_.reset();
    // Incremental: the first match from where the selection starts, so typing more stays on it.
    const int next = search_.Next(lines_, std::min(anchor_, caret_), false);
    if (next >= 0)
        SelectMatch(next);
    ShowMatchCount();
    RepaintAll();
}

void ConsoleView::FindNext()
{
    if (!findBar_ || findBar_->isHidden() || search_.Pattern().empty())
        return OpenFind();
    const int next = search_.Next(lines_, caret_, false);
    if (next >= 0)
        SelectMatch(next);
}

void ConsoleView::FindPrevious()
{
    if (!findBar_ || findBar_->isHidden() || search_.Pattern().empty())
        return OpenFind();
    const int previous = search_.Next(lines_, std::min(anchor_, caret_), true);
    if (previous >= 0)
        SelectMatch(previous);
}

void ConsoleView::SelectMatch(int index)
{
    const core::LineMatch match = search_.Matches()[std::size_t(index)];
    const int line = int(match.lineId - lines_.FirstLineId());
    current_ = match;
    anchor_ = {line, match.column};
    caret_ = {line, match.column + match.length};
    EnsureCaretVisible();
    ShowMatchCount();
    RepaintAll();
}

std::optional<int> ConsoleView::CurrentMatch() const
{
    if (!current_)
        return std::nullopt;
    const auto& matches = search_.Matches();
    for (int i = search_.FirstOnOrAfter(current_->lineId); i < int(matches.size()); ++i) {
        if (matches[std::size_t(i)] == *current_)
            return i;
        if (matches[std::size_t(i)].lineId != current_->lineId)
            break;
    }
    return std::nullopt;
}

void ConsoleView::UpdateSearch()
{
    if (search_.Pattern().empty())
        return;
    search_.Update(lines_);
    // A match trimmed away is gone, never another one in its place.
    if (!CurrentMatch())
        current_.reset();
    ShowMatchCount();
}

void ConsoleView::ShowMatchCount()
{
    if (findBar_)
        findBar_->ShowCount(MatchCount(), CurrentMatch().value_or(-1));
}

} // namespace widgets
