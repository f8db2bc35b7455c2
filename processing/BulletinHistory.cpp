#include "BulletinHistory.h"

#include "FeedText.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace feed {

void InsertBulletins(QPlainTextEdit& history, const std::vector<std::string>& oldestFirst)
{
    // Each bulletin's own line break, then the one that ends its line: one empty line between entries.
    QString text;
    for (auto bulletin = oldestFirst.rbegin(); bulletin != oldestFirst.rend(); ++bulletin)
        text += ForMultiLineView(*bulletin) + QStringLiteral("\n\n");
    QTextCursor cursor(history.document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text);
}

} // namespace feed
