/*
 * Collects the recorder's notices and wraps the real disk so that tests can make writes fail or
 * wait and can watch files being opened, synced, closed and removed. The wrapper passes its calls
 * on to a POSIX disk. Its switches and records are in a Trouble object shared with the test, and
 * both sides must hold that object's mutex to touch them.
 */
#include "tests/recording/RecorderSupport.h"

#include <cerrno>

using namespace recording;

// The returned function keeps a pointer to this object, so the object must outlive whatever holds
// the function.
Recorder::Notice Notices::Sink()
{
    return [this](const std::string& text) {
        const std::lock_guard lock(mutex_);
        texts_ << QString::fromStdString(text);
    };
}

QStringList Notices::Texts() const
{
    // Returns a copy made under the lock, so the caller can read it while more notices arrive.
    const std::lock_guard lock(mutex_);
    return texts_;
}

std::string Datagram(int number)
{
    return "datagram " + std::to_string(number) + std::string(80, '.');
}

RecorderSettings Settings(const QString& folder)
{
    RecorderSettings settings;
    settings.folder = folder.toStdString();
    settings.flushPeriod = std::chrono::milliseconds(20);
    settings.retryPeriod = std::chrono::milliseconds(0);
    return settings;
}

TroubledDisk::TroubledDisk(std::shared_ptr<Trouble> trouble)
    : real_(MakePosixDisk()), trouble_(std::move(trouble))
{
}

int TroubledDisk::MakeFolder(const std::string& path)
{
    return real_->MakeFolder(path);
}

int TroubledDisk::Create(const std::string& path, int& file)
{
    const std::lock_guard lock(trouble_->mutex);
    // Created and noted under one lock, so Remove cannot see the file on disk before it is listed
    // as open.
    const int error = real_->Create(path, file);
    if (error == 0) {
        trouble_->open[file] = path;
        trouble_->created.insert(path);
    }
    return error;
}

int TroubledDisk::Write(int file, std::string_view bytes)
{
    std::unique_lock lock(trouble_->mutex);
    // Waiting gives up the mutex, so other calls go on while writes are held. To let them go,
    // clear held under the mutex and notify released.
    trouble_->released.wait(lock, [this] { return !trouble_->held; });
    if (!trouble_->full)
        return real_->Write(file, bytes);
    // A 90-byte write leaves 45 bytes in the file. Its own result is dropped because the caller
    // gets ENOSPC either way.
    static_cast<void>(real_->Write(file, bytes.substr(0, bytes.size() / 2)));
    return ENOSPC;
}

int TroubledDisk::Truncate(int file, std::uint64_t size)
{
    return real_->Truncate(file, size);
}

int TroubledDisk::Sync(int file)
{
    {
        // The time is taken before the sync starts, and the lock is released first so that a slow
        // sync does not block the other calls.
        const std::lock_guard lock(trouble_->mutex);
        trouble_->syncs.push_back(std::chrono::steady_clock::now());
    }
    return real_->Sync(file);
}

int TroubledDisk::Close(int file)
{
    const std::lock_guard lock(trouble_->mutex);
    // The system may give a closed number to the next file created, so the entry goes and the file
    // closes under one lock.
    trouble_->open.erase(file);
    return real_->Close(file);
}

int TroubledDisk::List(const std::string& folder, std::vector<FileEntry>& files)
{
    return real_->List(folder, files);
}

int TroubledDisk::Held(const std::string& path, bool& held)
{
    return real_->Held(path, held);
}

int TroubledDisk::Remove(const std::string& path)
{
    // Under the lock, so no file opens or closes between the removal and the look at what is open.
    const std::lock_guard lock(trouble_->mutex);
    const int error = real_->Remove(path);
    // A failed removal is not recorded. A path open under two numbers is recorded twice.
    if (error == 0)
        for (const auto& [file, openPath] : trouble_->open)
            if (openPath == path)
                trouble_->removedWhileOpen.push_back(path);
    return error;
}

int TroubledDisk::ReadEnds(const std::string& path, std::size_t head, std::size_t tail, FileEnds& ends)
{
    return real_->ReadEnds(path, head, tail, ends);
}
