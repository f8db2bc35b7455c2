/*
 * Searches the recordings in a folder on the calling thread and writes each hit, as the scanner
 * hands it over, as one line of four tab-separated fields. The return value tells a script whether
 * there was a match.
 */
#include "searchui/FindCommand.h"

#include "search/RecordingFiles.h"
#include "search/RecordingScanner.h"
#include "widgets/FeedText.h"

#include <atomic>

namespace searchui {

int RunFindCommand(const FindRequest& request, const QString& folder, std::FILE* out)
{
    const search::Query query = ToQuery(request);
    // An empty query ends like a search without a match, before the folder is even listed.
    if (query.text.empty())
        return 1;
    const std::vector<search::RecordingFile> files =
        search::FilesInRange(search::ListRecordings(folder.toStdString()), query.sinceUtc, query.untilUtc);
    // No excerpt length is given, so each hit carries its whole text.
    search::RecordingScanner scanner(query);
    const std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> scanned{0};
    std::uint64_t matches = 0;
    const auto print = [&](search::Hit&& hit) {
        ++matches;
        const QString line = (hit.utcMicros ? LocalDateTimeText(*hit.utcMicros) : QString()) + u'\t' +
                             QString::fromStdString(hit.sender) + u'\t' +
                             QString::fromLatin1(search::KindName(hit.kind)) + u'\t' +
                             widgets::ForSingleLineView(hit.text) + u'\n';
        const QByteArray bytes = line.toUtf8();
        // A short write, as on a full disk, returns false, which ends the scan and then the loop
        // over the files.
        return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out) == std::size_t(bytes.size());
    };
    for (std::size_t file = 0; file < files.size(); ++file) {
        if (!scanner.Scan(files[file].path, file, print, cancel, scanned))
            break;
    }
    std::fflush(out);
    return matches > 0 ? 0 : 1;
}

} // namespace searchui
