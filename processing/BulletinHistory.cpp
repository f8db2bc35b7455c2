#include "BulletinHistory.h"

#include "FeedText.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace feed {

void InsertBulletin(QPlainTextEdit& history, std::string_view bulletin)
{
    // The bulletin's own line break, then the one that ends its line: one empty line between entries.
    QTextCursor cursor(history.document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(ForMultiLineView(bulletin) + QStringLiteral("\n\n"));
}

} // namespace feed
