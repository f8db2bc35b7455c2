#pragma once

// Finding text in a console view: the find bar below the text, every match of its pattern, and going
// from match to match. A match is held by its line's id, so it moves with its line and goes when the
// line goes. Each change to the text leaves the matches stale, and they are brought up to date before a
// match is gone to and at the view's next frame, which also counts them on the bar.

#include "logmodel/LineSearch.h"
#include "logmodel/LogChange.h"

#include <QObject>

#include <deque>
#include <optional>

class QRect;

namespace console {

class ConsoleView;
class FindBar;

class ConsoleFind : public QObject {
    Q_OBJECT

public:
    /// Finds in `view`'s text, from its caret and selection; the bar is the view's child.
    explicit ConsoleFind(ConsoleView& view);

    bool IsOpen() const;
    /// Opens the bar and puts the focus in it, finding what it holds.
    void Open();
    /// Closes the bar, finds nothing and gives the focus back to the view.
    void Close();
    /// Goes to the next match after the caret, going round at the end; opens the bar while it is closed
    /// or empty.
    void Next();
    /// Goes to the last match before the selection, going round at the start.
    void Previous();
    /// Finds `pattern` from now on, ignoring case unless `matchCase`; goes to the first match from the
    /// start of the selection on, so typing more stays on it.
    void SetPattern(const QString& pattern, bool matchCase);

    /// As of the last frame or move from match to match.
    int MatchCount() const { return int(search_.Matches().size()); }
    /// The index of the match gone to, or nothing when none is or it went with its line.
    std::optional<int> CurrentMatch() const;
    /// The matches on lines from `lineId` on, in text order, for drawing; and whether `match` is the one
    /// gone to.
    const std::deque<logmodel::LineMatch>& Matches() const { return search_.Matches(); }
    int FirstOnOrAfter(std::int64_t lineId) const { return search_.FirstOnOrAfter(lineId); }
    bool IsCurrent(const logmodel::LineMatch& match) const { return current_ && *current_ == match; }

    /// The room the bar takes below the text: its height while open, 0 while closed.
    int BarHeight() const;
    /// Puts the open bar at `geometry`, in the view's coordinates.
    void PlaceBar(const QRect& geometry);

    /// After each change to the text.
    void TextChanged(const logmodel::LogChange& change);
    /// The view's frame: the matches brought up to date and counted on the bar.
    void Refresh();

signals:
    /// A match was gone to: the view selects it and shows it.
    void matchChosen(logmodel::LogPosition start, logmodel::LogPosition end);
    /// The bar opened or closed: the view makes room for it.
    void barToggled();
    /// What is highlighted changed.
    void highlightsChanged();

private:
    /// Brings the matches up to date with the text; a match gone to that went with its line is gone.
    void CatchUp();
    void SelectMatch(int index);
    void ShowCount();

    ConsoleView& view_;
    FindBar* bar_ = nullptr;
    logmodel::LineSearch search_;
    /// The match the operator went to, by line id and column, so it moves with its line.
    std::optional<logmodel::LineMatch> current_;
    /// The text changed since the matches were brought up to date.
    bool stale_ = false;
};

} // namespace console
