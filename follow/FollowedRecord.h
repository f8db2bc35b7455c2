#pragma once

// One thing the follower met in the recordings, in the order it met them.

#include "feed/FeedRecordLines.h"

#include <optional>
#include <string>

namespace follow {

struct FollowedRecord {
    enum class Kind {
        Datagram, ///< `bytes` is the datagram; `arrival` when and from where, as the recording says
        Note,     ///< `bytes` is one of the recording's notes, without its "\# "; a file's header is
                  ///< not passed on: File stands for it
        Skipped,  ///< a damaged line of `file` was passed over
        File,     ///< from here on `file` is followed, from its start or from its end as it was
        Waiting,  ///< no recording is being written; the next one to be written will be followed
        Trouble,  ///< the folder cannot be watched or read: `bytes` says why; it is tried again
    };
    Kind kind = Kind::Datagram;
    std::string bytes;
    std::optional<feed::Arrival> arrival;
    /// The recording's file name, within the folder.
    std::string file;
};

} // namespace follow
