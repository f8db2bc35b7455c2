#pragma once

// The bulletin history: newest bulletin on top, each followed by one empty line.

#include <string>
#include <vector>

class QPlainTextEdit;

namespace feed {

/// Inserts each bulletin, oldest first, and a line break as the first line of the history, so the newest
/// ends on top; one edit for them all.
void InsertBulletins(QPlainTextEdit& history, const std::vector<std::string>& oldestFirst);

} // namespace feed
