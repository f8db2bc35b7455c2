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

void Trouble::Release()
{
    {
        const std::lock_guard lock(mutex);
        held = false;
    }
    released.notify_all();
}

int Trouble::Waiting()
{
    const std::lock_guard lock(mutex);
    return waiting;
}

bool Trouble::WaitedOut()
{
    const std::lock_guard lock(mutex);
    return waitedOut;
}

bool Trouble::CalledBy(std::thread::id thread)
{
    const std::lock_guard lock(mutex);
    return callers.contains(thread);
}

TroubledDisk::TroubledDisk(std::shared_ptr<Trouble> trouble)
    : real_(MakePosixDisk()), trouble_(std::move(trouble))
{
}

void TroubledDisk::Called()
{
    const std::lock_guard lock(trouble_->mutex);
    trouble_->callers.insert(std::this_thread::get_id());
}

int TroubledDisk::MakeFolder(const std::string& path)
{
    Called();
    return real_->MakeFolder(path);
}

int TroubledDisk::Create(const std::string& path, int& file)
{
    Called();
    const std::lock_guard lock(trouble_->mutex);
    const int error = real_->Create(path, file);
    if (error == 0) {
        trouble_->open[file] = path;
        trouble_->created.insert(path);
    }
    return error;
}

int TroubledDisk::Write(int file, std::string_view bytes)
{
    Called();
    std::unique_lock lock(trouble_->mutex);
    ++trouble_->waiting;
    if (!trouble_->released.wait_for(lock, trouble_->holdAtMost, [this] { return !trouble_->held; }))
        trouble_->waitedOut = true;
    --trouble_->waiting;
    if (!trouble_->full)
        return real_->Write(file, bytes);
    static_cast<void>(real_->Write(file, bytes.substr(0, bytes.size() / 2)));
    return ENOSPC;
}

int TroubledDisk::Truncate(int file, std::uint64_t size)
{
    Called();
    return real_->Truncate(file, size);
}

int TroubledDisk::Sync(int file)
{
    Called();
    {
        const std::lock_guard lock(trouble_->mutex);
        trouble_->syncs.push_back(std::chrono::steady_clock::now());
    }
    return real_->Sync(file);
}

int TroubledDisk::Close(int file)
{
    Called();
    const std::lock_guard lock(trouble_->mutex);
    trouble_->open.erase(file);
    return real_->Close(file);
}

int TroubledDisk::List(const std::string& folder, std::vector<FileEntry>& files)
{
    Called();
    return real_->List(folder, files);
}

int TroubledDisk::Held(const std::string& path, bool& held)
{
    Called();
    return real_->Held(path, held);
}

int TroubledDisk::Remove(const std::string& path)
{
    Called();
    // Under the lock, so no file opens or closes between the removal and the look at what is open.
    const std::lock_guard lock(trouble_->mutex);
    const int error = real_->Remove(path);
    if (error == 0)
        for (const auto& [file, openPath] : trouble_->open)
            if (openPath == path)
                trouble_->removedWhileOpen.push_back(path);
    return error;
}

int TroubledDisk::ReadEnds(const std::string& path, std::size_t head, std::size_t tail, FileEnds& ends)
{
    Called();
    return real_->ReadEnds(path, head, tail, ends);
}
