#pragma once

// The watch entries as the settings file keeps them: an array of their own, beside the other choices.

#include "watch/WatchRule.h"

class QSettings;

namespace watch {

/// What `file` holds; an entry that cannot be watched for is passed over.
QList<WatchEntry> ReadWatchEntries(QSettings& file);
void WriteWatchEntries(QSettings& file, const QList<WatchEntry>& entries);

} // namespace watch
