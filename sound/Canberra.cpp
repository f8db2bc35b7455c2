#include "sound/Canberra.h"

#include <canberra.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace sound {

namespace {

// The library's own declarations give the entry points' types, so a mismatch fails to compile.
struct CanberraApi {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_context_playing) playing = nullptr;
};

// The bell's sounds carry this id, so closing can ask whether one still plays.
constexpr std::uint32_t kBellId = 1;

template <typename Function> bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// libasound's handler of its error messages, as its header declares it; its default writes them to stderr.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// libcanberra plays through ALSA where no sound server answers, and ALSA writes a page of errors where it
// has no device either. A desktop without a sound card is no fault: the bell beeps instead, quietly. Loaded
// for good, so the handler stays however often libcanberra loads and unloads its ALSA driver.
void QuietAlsa()
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    int (*setHandler)(AlsaErrorHandler) = nullptr;
    if (Resolve(alsa, "snd_lib_error_set_handler", setHandler))
        setHandler(&IgnoreAlsaError);
}

// libcanberra plays each sound on a thread of its driver's and unloads the driver with its context, while
// that thread may still be on its way out: code unloaded under a running thread crashes the process. The
// drivers it has loaded stay loaded for the process's life.
void KeepDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/libcanberra-0.30/"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

class CanberraSound : public EventSound {
public:
    CanberraSound(CanberraApi api, std::string applicationName, std::string applicationId)
        : api_(api), applicationName_(std::move(applicationName)), applicationId_(std::move(applicationId))
    {
    }

    ~CanberraSound() override
    {
        if (!context_)
            return;
        // Destroying the context cuts off a bell still playing: it is given the sound's length to end.
        for (int wait = 0; wait < 80; ++wait) {
            int playing = 0;
            if (api_.playing(context_, kBellId, &playing) != CA_SUCCESS || !playing)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        api_.destroy(context_);
    }

    bool Open() override
    {
        if (!context_ && api_.create(&context_) != CA_SUCCESS)
            return false;
        api_.changeProps(context_, CA_PROP_APPLICATION_NAME, applicationName_.c_str(), CA_PROP_APPLICATION_ID,
                         applicationId_.c_str(), CA_PROP_APPLICATION_ICON_NAME, applicationId_.c_str(),
                         nullptr);
        if (api_.open(context_) != CA_SUCCESS)
            return false;
        KeepDriversLoaded();
        return true;
    }

    PlayResult PlayBell() override
    {
        if (!context_)
            return PlayResult::Failed;
        // Kept in the sound server's cache: a busy feed rings often.
        const int error = api_.play(context_, kBellId, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                                    "Bulletin", CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
        if (error == CA_SUCCESS)
            return PlayResult::Played;
        return error == CA_ERROR_DISABLED ? PlayResult::Silenced : PlayResult::Failed;
    }

private:
    CanberraApi api_;
    std::string applicationName_;
    std::string applicationId_;
    ca_context* context_ = nullptr;
};

} // namespace

std::unique_ptr<EventSound> LoadCanberra(const std::string& applicationName, const std::string& applicationId,
                                         const char* library)
{
    // Never unloaded: the library starts playback threads and loads its drivers as modules of its own.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    CanberraApi api;
    if (!Resolve(handle, "ca_context_create", api.create) ||
        !Resolve(handle, "ca_context_destroy", api.destroy) ||
        !Resolve(handle, "ca_context_change_props", api.changeProps) ||
        !Resolve(handle, "ca_context_open", api.open) || !Resolve(handle, "ca_context_play", api.play) ||
        !Resolve(handle, "ca_context_playing", api.playing)) {
        dlclose(handle);
        return nullptr;
    }
    QuietAlsa();
    return std::make_unique<CanberraSound>(api, applicationName, applicationId);
}

} // namespace sound
