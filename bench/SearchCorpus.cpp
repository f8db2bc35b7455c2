#include "bench/SearchCorpus.h"

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/RecordingFolder.h"
#include "tools/sender/Generators.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace bench {

namespace {

constexpr std::uint64_t kFileBytes = std::uint64_t(64) << 20;
constexpr std::int64_t kStartUtc = 1'797'000'000'000'000; // a morning in December 2026
constexpr std::int64_t kSpacingMicros = 1'000;            // a thousand datagrams a second

std::uint64_t FolderBytes(const std::string& folder)
{
    std::uint64_t total = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        total += it->file_size(error);
    return total;
}

std::string Datagram(std::uint64_t index, const SearchCorpus& corpus)
{
    std::string datagram = sender::GeneratedDatagram(index, {600, true, 10});
    // Operators' text: accented words, a euro sign and line breaks, which the recording escapes.
    if (index % 7 == 3)
        datagram.replace(70, 24,
                         "caf\xE9 cr\xE8me \x80"
                         "5\r\nquai \xC9t\xE9 ");
    if (corpus.rareEvery != 0 && index % corpus.rareEvery == corpus.rareEvery / 2)
        datagram.replace(datagram.size() - 100, corpus.rareWord.size(), corpus.rareWord);
    return datagram;
}

} // namespace

std::uint64_t WriteSearchCorpus(const std::string& folder, const SearchCorpus& corpus)
{
    std::filesystem::create_directories(folder);
    const std::uint64_t there = FolderBytes(folder);
    if (there >= corpus.bytes && there < corpus.bytes + kFileBytes)
        return 0;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    std::uint64_t written = 0, index = 0, fileBytes = kFileBytes;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
    std::string lines;
    while (written < corpus.bytes) {
        const std::int64_t arrival = kStartUtc + std::int64_t(index) * kSpacingMicros;
        if (fileBytes >= kFileBytes) {
            const std::string path = folder + "/" + recording::RecordingFileName(arrival);
            file.reset(std::fopen(path.c_str(), "wb"));
            if (!file)
                return index;
            fileBytes = 0;
        }
        lines = feed::ArrivalLine({arrival, "10.1.2.3:40000"});
        lines += '\n';
        lines += feed::EncodeEscapes(Datagram(index, corpus));
        lines += '\n';
        std::fwrite(lines.data(), 1, lines.size(), file.get());
        fileBytes += lines.size();
        written += lines.size();
        ++index;
    }
    return index;
}

} // namespace bench
