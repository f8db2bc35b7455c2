#pragma once

// This process's figures as the kernel reports them.

namespace load {

/// A field of /proc/self/status in KiB (VmHWM, VmRSS), or -1.
long StatusKiB(const char* field);

} // namespace load
