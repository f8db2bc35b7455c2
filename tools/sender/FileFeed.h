#pragma once

// A feed file or a recording as a feed to send, read line by line as it is sent. It is checked before
// the first datagram goes: a plain feed file whole (its first damaged line is the error), a recording
// until its first datagram, and, for --timed, its first arrival line. Standard input is copied to a
// temporary file first, to be checked and gone round again.

#include "tools/sender/OutgoingFeed.h"

#include <memory>
#include <string>
#include <variant>

namespace sender {

/// The feed of the file at `path` ("-" for standard input); `timed`: its arrivals are to be followed,
/// so it must have some. Why it cannot be sent, in a line naming the file, when it cannot.
std::variant<std::unique_ptr<OutgoingFeed>, std::string> OpenFeedFile(const std::string& path, bool timed,
                                                                      OutgoingFeed::Warn warn);

} // namespace sender
