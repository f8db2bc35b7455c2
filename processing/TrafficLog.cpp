#include "TrafficLog.h"

#include "FeedText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace feed {
namespace {

bool EndsWithEmptyLine(const QTextDocument& document)
{
    // A block's length includes its separator, so an empty block has length 1.
    return document.lastBlock().length() == 1;
}

} // namespace

TrafficLog::TrafficLog(QPlainTextEdit& view) : view_(view)
{
    // The log's own appends and trims would otherwise pile up as undo history without bound.
    view_.setUndoRedoEnabled(false);
}

int TrafficLog::LineCount() const
{
    const QTextDocument& document = *view_.document();
    return document.blockCount() - (EndsWithEmptyLine(document) ? 1 : 0);
}

void TrafficLog::Add(std::string_view entry)
{
    QTextDocument& document = *view_.document();
    QTextCursor cursor(&document);
    // One edit block: the trim and the append reach the view as one change and one redraw.
    cursor.beginEditBlock();

    // Trimming to the threshold, not by one line, keeps multi-line entries from growing the log forever.
    const int excess = LineCount() - TrimThreshold;
    if (excess > 0) {
        cursor.setPosition(document.findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }

    cursor.movePosition(QTextCursor::End);
    const QString text = ForMultiLineView(entry);
    cursor.insertText(EndsWithEmptyLine(document) ? text + u'\n' : u'\n' + text);
    cursor.endEditBlock();

    view_.setTextCursor(cursor);
    view_.ensureCursorVisible();
}

} // namespace feed
