#pragma once

// One run of the sender: picks the feed, sends or lists it, and reports.

#include "tools/sender/FeedOptions.h"

#include <atomic>

namespace sender {

/// Runs the sender as `options` say until done or until `stop` is raised; returns the exit status
/// (0 all sent, 1 a send or file failure, 2 a --filter the capture cannot take) after writing the summary
/// line to standard error.
int RunFeed(const FeedOptions& options, const std::atomic<bool>& stop);

} // namespace sender
