#include "searchui/ExportCommand.h"

#include "exporter/ExportTarget.h"

#include <QCoreApplication>

#include <atomic>
#include <string>

namespace searchui {

namespace {

void Say(std::FILE* err, const std::string& text)
{
    const std::string line = QCoreApplication::applicationName().toStdString() + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), err);
}

std::string Counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

} // namespace

int RunExportCommand(const ExportRequest& request, const QString& folder, std::FILE* err)
{
    const exporter::ExportRange range{request.sinceUtc, request.untilUtc};
    const std::vector<exporter::SourceRecording> recordings =
        exporter::RecordingsInRange(folder.toStdString(), range);
    exporter::ExportProgress progress;
    const std::atomic<bool> cancel{false};
    const std::string file = request.file.toStdString();
    const exporter::ExportResult result = exporter::ExportToFile(recordings, range, file, progress, cancel);

    for (const std::string& warning : result.report.warnings)
        Say(err, warning);
    if (result.report.moreWarnings > 0)
        Say(err, "and " + Counted(result.report.moreWarnings, "more line", "more lines") + " passed over");
    switch (result.outcome) {
    case exporter::ExportResult::Outcome::Written: {
        std::string text = Counted(result.report.packets, "datagram", "datagrams") + " of " +
                           Counted(result.report.recordings, "recording", "recordings") + " written to " +
                           (file == "-" ? std::string("standard output") : file) + ", " +
                           Counted(result.report.interfaces, "interface", "interfaces");
        if (result.report.unwritable > 0)
            text += "; " + std::to_string(result.report.unwritable) + " that pcapng cannot hold left out";
        Say(err, text);
        return 0;
    }
    case exporter::ExportResult::Outcome::Nothing:
        Say(err, "no datagram recorded in the range (" +
                     Counted(recordings.size(), "recording", "recordings") + " read in " +
                     folder.toStdString() + "); no capture written");
        return 1;
    case exporter::ExportResult::Outcome::Failed:
    case exporter::ExportResult::Outcome::Cancelled:
        break;
    }
    Say(err, "the capture could not be written: " + result.error);
    return 2;
}

} // namespace searchui
