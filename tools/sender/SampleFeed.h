#pragma once

// A morning of the Kivo news and traffic feed, written for trying the monitor out: bulletins under both
// markers with the feed's separator, time, segment and sports codes, traffic-log lines with "!" at
// character 47, and a few datagrams that are neither.

#include <string>
#include <vector>

namespace sender {

/// The sample feed's datagrams in sending order.
const std::vector<std::string>& SampleFeed();

} // namespace sender
