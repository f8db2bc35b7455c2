#pragma once

// The folder watch on Linux: inotify on the folder, which tells of the files in it too, and an eventfd
// that interrupts the wait.

#include "follow/FolderWatch.h"

#include <memory>

namespace inotify {

std::unique_ptr<follow::FolderWatch> MakeFolderWatch();

} // namespace inotify
