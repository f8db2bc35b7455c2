#pragma once

// What the follower is told of a folder: the files written, made, closed and removed in it, as the system
// reports them the moment they happen. A seam, with one implementation per system (platform/inotify on
// Linux), so the follower itself stays the same everywhere.

#include <chrono>
#include <string>
#include <vector>

namespace follow {

struct FolderChange {
    enum class Kind {
        Written, ///< bytes were added to `name`
        Created, ///< `name` appeared, made or moved in
        Closed,  ///< a writer closed `name`
        Removed, ///< `name` went, removed or moved out
        Lost,    ///< the folder itself went, or the system lost count of the changes: look again
    };
    Kind kind = Kind::Written;
    /// The file, within the folder; empty for Lost.
    std::string name;
};

class FolderWatch {
public:
    virtual ~FolderWatch() = default;

    /// Watches `folder` from now on, in place of any before; 0 or the errno value of the failure.
    virtual int Watch(const std::string& folder) = 0;
    /// Waits until the folder changed, Interrupt was called or `timeout` passed, and adds what changed
    /// to `changes`.
    virtual void Wait(std::chrono::milliseconds timeout, std::vector<FolderChange>& changes) = 0;
    /// From any thread: the Wait going on, or else the next one, returns at once.
    virtual void Interrupt() = 0;
};

} // namespace follow
