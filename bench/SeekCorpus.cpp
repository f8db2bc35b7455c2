#include "bench/SeekCorpus.h"

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace bench {

namespace {

constexpr std::size_t kDatagramBytes = 600;
constexpr const char* kSender = "10.1.2.3:40000";

std::string Lines(std::uint64_t number)
{
    std::string lines =
        feed::ArrivalLine({kSeekStartUtc + std::int64_t(number) * kSeekSpacingMicros, kSender});
    lines += '\n';
    lines += feed::EncodeEscapes(SeekDatagram(number));
    lines += '\n';
    return lines;
}

} // namespace

std::string SeekDatagram(std::uint64_t number)
{
    std::string text = number % 10 == 0 ? "/M80 Bulletin " : "Plain datagram ";
    text += std::to_string(number);
    text += ' ';
    while (text.size() < kDatagramBytes)
        text += char('a' + text.size() % 26);
    return text;
}

std::string SeekRecordingPath(const std::string& folder, int mib)
{
    const std::string own = folder + "/mib" + std::to_string(mib);
    std::filesystem::create_directories(own);
    return own + "/" + recording::RecordingFileName(kSeekStartUtc);
}

std::uint64_t WriteSeekRecording(const std::string& path, std::uint64_t bytes)
{
    std::error_code error;
    if (const std::uint64_t there = std::filesystem::file_size(path, error); !error && there >= bytes)
        return there / Lines(0).size();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return 0;
    const std::string header =
        feed::NoteLine(recording::HeaderNote(std::filesystem::path(path).filename().string())) + '\n';
    std::fwrite(header.data(), 1, header.size(), file.get());
    std::uint64_t datagrams = 0;
    for (std::uint64_t written = header.size(); written < bytes; ++datagrams) {
        const std::string lines = Lines(datagrams);
        std::fwrite(lines.data(), 1, lines.size(), file.get());
        written += lines.size();
    }
    return datagrams;
}

} // namespace bench
