// Preloaded into the programs that run on a real display under AddressSanitizer (see tests/CMakeLists.txt
// and scripts/soak.sh). dlclose() does nothing, so every library loaded at run time (the GL driver, the
// Wayland and D-Bus stacks, the sound library's driver) stays mapped until the leak check at exit. The check
// then still scans the library's own variables, and a leak it does report names the library it came from
// instead of "<unknown module>".
#include <cstdlib>

extern "C" int dlclose(void* handle)
{
    static_cast<void>(handle);
    return 0;
}

namespace {

// The programs these start (the compositor's tools, the screen reader's client) are not built with the
// sanitizer and are not given its runtime.
__attribute__((constructor)) void ForgetPreload()
{
    ::unsetenv("LD_PRELOAD");
}

} // namespace
