#pragma once

// The search for scripts: every recording searched on the calling thread, one match a line on
// standard output, no display needed.

#include "searchui/FindRequest.h"

#include <QString>

#include <cstdio>

namespace searchui {

/// Prints each match as "time<TAB>sender<TAB>kind<TAB>text" in UTF-8, the text on one line with its
/// control characters as the views show them. Returns 0 when something matched, else 1, as grep does.
int RunFindCommand(const FindRequest& request, const QString& folder, std::FILE* out);

} // namespace searchui
