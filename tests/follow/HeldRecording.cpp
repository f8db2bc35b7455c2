#include "tests/follow/HeldRecording.h"

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

HeldRecording::HeldRecording(const QString& folder, std::int64_t utcMicros)
    : name_(recording::RecordingFileName(utcMicros))
{
    const std::string path = folder.toStdString() + '/' + name_;
    file_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (file_ >= 0 && ::flock(file_, LOCK_EX) != 0)
        Release();
}

HeldRecording::~HeldRecording()
{
    Release();
}

bool HeldRecording::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_, bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

bool HeldRecording::WriteHeader()
{
    return Write(feed::NoteLine(recording::HeaderNote(name_)) + '\n');
}

bool HeldRecording::WriteDatagram(std::int64_t utcMicros, std::string_view sender, std::string_view bytes)
{
    return Write(feed::ArrivalLine({utcMicros, std::string(sender)}) + '\n' + feed::EncodeEscapes(bytes) +
                 '\n');
}

void HeldRecording::Release()
{
    if (file_ >= 0)
        ::close(file_);
    file_ = -1;
}
