#include "console/ConsoleFind.h"

#include "console/ConsoleView.h"
#include "console/FindBar.h"
#include "widgets/FeedText.h"
#include "widgets/Handler.h"

#include <algorithm>
#include <utility>

namespace console {

ConsoleFind::ConsoleFind(ConsoleView& view) : QObject(&view), view_(view) {}

bool ConsoleFind::IsOpen() const
{
    return bar_ && !bar_->isHidden();
}

void ConsoleFind::Open()
{
    if (!bar_) {
        bar_ = new FindBar(&view_);
        widgets::ConnectHandler(bar_, &FindBar::patternChanged, this, &ConsoleFind::SetPattern);
        widgets::ConnectHandler(bar_, &FindBar::nextRequested, this, &ConsoleFind::Next);
        widgets::ConnectHandler(bar_, &FindBar::previousRequested, this, &ConsoleFind::Previous);
        widgets::ConnectHandler(bar_, &FindBar::closeRequested, this, &ConsoleFind::Close);
    }
    bar_->show();
    emit barToggled();
    bar_->Activate();
    SetPattern(bar_->Pattern(), bar_->MatchCase());
}

void ConsoleFind::Close()
{
    if (!IsOpen())
        return;
    bar_->hide();
    emit barToggled();
    search_.SetPattern({}, false);
    search_.Update(view_.Lines());
    stale_ = false;
    current_.reset();
    view_.setFocus(Qt::OtherFocusReason);
    emit highlightsChanged();
}

int ConsoleFind::BarHeight() const
{
    return IsOpen() ? bar_->sizeHint().height() : 0;
}

void ConsoleFind::PlaceBar(const QRect& geometry)
{
    if (IsOpen())
        bar_->setGeometry(geometry);
}

void ConsoleFind::SetPattern(const QString& pattern, bool matchCase)
{
    search_.SetPattern(widgets::EncodeWindows1252(pattern), matchCase);
    search_.Update(view_.Lines());
    stale_ = false;
    current_.reset();
    const int next = search_.Next(view_.Lines(), std::min(view_.Anchor(), view_.Caret()), false);
    if (next >= 0)
        SelectMatch(next);
    ShowCount();
    emit highlightsChanged();
}

void ConsoleFind::Next()
{
    if (!IsOpen() || search_.Pattern().empty())
        return Open();
    CatchUp();
    const int next = search_.Next(view_.Lines(), view_.Caret(), false);
    if (next >= 0)
        SelectMatch(next);
}

void ConsoleFind::Previous()
{
    if (!IsOpen() || search_.Pattern().empty())
        return Open();
    CatchUp();
    const int previous = search_.Next(view_.Lines(), std::min(view_.Anchor(), view_.Caret()), true);
    if (previous >= 0)
        SelectMatch(previous);
}

void ConsoleFind::SelectMatch(int index)
{
    const logmodel::LineMatch match = search_.Matches()[std::size_t(index)];
    const int line = int(match.lineId - view_.Lines().FirstLineId());
    current_ = match;
    emit matchChosen({line, match.column}, {line, match.column + match.length});
    ShowCount();
    emit highlightsChanged();
}

std::optional<int> ConsoleFind::CurrentMatch() const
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

void ConsoleFind::TextChanged(const logmodel::LogChange& change)
{
    // A new text may repeat ids and revisions the matches were found with.
    if (change.kind == logmodel::LogChange::Kind::Reset)
        search_.Invalidate();
    if (!search_.Pattern().empty())
        stale_ = true;
}

void ConsoleFind::CatchUp()
{
    if (!std::exchange(stale_, false))
        return;
    search_.Update(view_.Lines());
    // A match trimmed away is gone, never another one in its place.
    if (!CurrentMatch())
        current_.reset();
}

void ConsoleFind::Refresh()
{
    if (search_.Pattern().empty())
        return;
    CatchUp();
    ShowCount();
}

void ConsoleFind::ShowCount()
{
    if (bar_)
        bar_->ShowCount(MatchCount(), CurrentMatch().value_or(-1));
}

} // namespace console
