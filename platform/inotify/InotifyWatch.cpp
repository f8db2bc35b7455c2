#include "platform/inotify/InotifyWatch.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace inotify {

namespace {

constexpr std::uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                                        IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class InotifyWatch final : public follow::FolderWatch {
public:
    InotifyWatch()
        : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), initError_(inotify_ < 0 ? errno : 0),
          wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }

    ~InotifyWatch() override
    {
        if (inotify_ >= 0)
            ::close(inotify_);
        if (wake_ >= 0)
            ::close(wake_);
    }

    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

    int Watch(const std::string& folder) override
    {
        if (inotify_ < 0)
            return initError_;
        if (watch_ >= 0)
            ::inotify_rm_watch(inotify_, watch_);
        watch_ = ::inotify_add_watch(inotify_, folder.c_str(), kFolderEvents);
        return watch_ < 0 ? errno : 0;
    }

    void Wait(std::chrono::milliseconds timeout, std::vector<follow::FolderChange>& changes) override
    {
        pollfd waits[] = {{wake_, POLLIN, 0}, {inotify_, POLLIN, 0}};
        const nfds_t count = inotify_ >= 0 ? 2 : 1;
        int ready = -1;
        do
            ready = ::poll(waits, count, int(timeout.count()));
        while (ready < 0 && errno == EINTR);
        if (ready <= 0)
            return;
        if (waits[0].revents != 0) {
            std::uint64_t wakes = 0;
            static_cast<void>(::read(wake_, &wakes, sizeof wakes));
        }
        if (count > 1 && waits[1].revents != 0)
            ReadEvents(changes);
    }

    void Interrupt() override
    {
        const std::uint64_t one = 1;
        static_cast<void>(::write(wake_, &one, sizeof one));
    }

private:
    void ReadEvents(std::vector<follow::FolderChange>& changes)
    {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                Take(*event, changes);
            }
        }
    }

    void Take(const inotify_event& event, std::vector<follow::FolderChange>& changes)
    {
        using Kind = follow::FolderChange::Kind;
        // A watch removed for another folder says its last word late.
        if (event.wd != watch_ && !(event.mask & IN_Q_OVERFLOW))
            return;
        if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            changes.push_back({Kind::Lost, {}});
            return;
        }
        const std::string name = event.len > 0 ? std::string(event.name) : std::string();
        if (event.mask & IN_MODIFY)
            changes.push_back({Kind::Written, name});
        if (event.mask & (IN_CREATE | IN_MOVED_TO))
            changes.push_back({Kind::Created, name});
        if (event.mask & IN_CLOSE_WRITE)
            changes.push_back({Kind::Closed, name});
        if (event.mask & (IN_DELETE | IN_MOVED_FROM))
            changes.push_back({Kind::Removed, name});
    }

    int inotify_;
    int initError_;
    int wake_;
    int watch_ = -1;
};

} // namespace

std::unique_ptr<follow::FolderWatch> MakeFolderWatch()
{
    return std::make_unique<InotifyWatch>();
}

} // namespace inotify
