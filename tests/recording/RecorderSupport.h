#pragma once

// What the recorder's tests share: a sink for notices, the datagrams they record, settings that flush
// quickly, and a disk of the real file system that a test can make fail, wait, or watch.

#include "recording/Disk.h"
#include "recording/Recorder.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

/// 2025-12-15T12:00:00Z.
constexpr std::int64_t kNoon = 1'765'800'000'000'000;
constexpr std::int64_t kSecond = 1'000'000;

/// Notices, which arrive on the recorder's thread.
class Notices {
public:
    recording::Recorder::Notice Sink();
    QStringList Texts() const;

private:
    mutable std::mutex mutex_;
    QStringList texts_;
};

/// "datagram N......": a recognisable datagram of about 90 bytes.
std::string Datagram(int number);

/// Settings for `folder` that flush every 20 ms and retry at once.
recording::RecorderSettings Settings(const QString& folder);

/// What a TroubledDisk does and saw; shared by the disks of several recorders.
struct Trouble {
    std::mutex mutex;
    std::condition_variable released;
    bool full = false; ///< writes put down half their bytes, then fail with ENOSPC
    bool held = false; ///< writes wait until released, or until they have waited `holdAtMost`
    std::chrono::milliseconds holdAtMost = std::chrono::hours(1);
    /// Writes waiting now, and whether one waited out `holdAtMost`: nobody released it meanwhile.
    int waiting = 0;
    bool waitedOut = false;
    /// Every thread that called the disk.
    std::set<std::thread::id> callers;
    std::vector<std::chrono::steady_clock::time_point> syncs;
    /// Files open for writing, by path, and files removed while one was.
    std::map<int, std::string> open;
    std::vector<std::string> removedWhileOpen;
    std::set<std::string> created;

    /// Lets the held writes go on, and those after them.
    void Release();
    int Waiting();
    bool WaitedOut();
    bool CalledBy(std::thread::id thread);
};

/// The real file system, with the trouble asked for.
class TroubledDisk final : public recording::Disk {
public:
    explicit TroubledDisk(std::shared_ptr<Trouble> trouble);

    int MakeFolder(const std::string& path) override;
    int Create(const std::string& path, int& file) override;
    int Write(int file, std::string_view bytes) override;
    int Truncate(int file, std::uint64_t size) override;
    int Sync(int file) override;
    int Close(int file) override;
    int List(const std::string& folder, std::vector<recording::FileEntry>& files) override;
    int Held(const std::string& path, bool& held) override;
    int Remove(const std::string& path) override;
    int ReadEnds(const std::string& path, std::size_t head, std::size_t tail,
                 recording::FileEnds& ends) override;

private:
    void Called();

    std::unique_ptr<recording::Disk> real_;
    std::shared_ptr<Trouble> trouble_;
};
