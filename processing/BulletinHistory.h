#pragma once

// The bulletin history: newest bulletin on top, each followed by one empty line.

#include <string_view>

class QPlainTextEdit;

namespace feed {

/// Inserts `bulletin` and a line break as the first line of the history.
void InsertBulletin(QPlainTextEdit& history, std::string_view bulletin);

} // namespace feed
