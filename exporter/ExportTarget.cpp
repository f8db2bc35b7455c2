#include "exporter/ExportTarget.h"

#include "fileio/FileBuffers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace exporter {

namespace {

ExportResult Failure(std::string error, ExportReport report = {})
{
    return {ExportResult::Outcome::Failed, std::move(error), std::move(report)};
}

ExportResult Outcome(ExportReport report)
{
    if (report.cancelled)
        return {ExportResult::Outcome::Cancelled, {}, std::move(report)};
    if (report.packets == 0)
        return {ExportResult::Outcome::Nothing, {}, std::move(report)};
    return {ExportResult::Outcome::Written, {}, std::move(report)};
}

} // namespace

std::string PartPath(const std::string& path)
{
    return path + ".part";
}

ExportResult ExportToFile(const std::vector<SourceRecording>& recordings, const ExportRange& range,
                          const std::string& path, ExportProgress& progress, const std::atomic<bool>& cancel)
{
    if (path == "-") {
        fileio::OutputBuffer buffer(STDOUT_FILENO);
        std::ostream out(&buffer);
        ExportReport report = WritePcapng(recordings, range, out, progress, cancel);
        if (report.writeFailed)
            return Failure(std::string("standard output: ") + std::strerror(buffer.Error()),
                           std::move(report));
        return Outcome(std::move(report));
    }

    const std::string part = PartPath(path);
    const int file = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return Failure(part + ": " + std::strerror(errno));
    ExportReport report;
    int error = 0;
    {
        fileio::OutputBuffer buffer(file);
        std::ostream out(&buffer);
        report = WritePcapng(recordings, range, out, progress, cancel);
        error = buffer.Error();
    }
    // Whole and on the disk before it takes the name, or a crash could leave a part of it there.
    if (error == 0 && !report.cancelled && report.packets > 0 && ::fsync(file) != 0)
        error = errno;
    if (::close(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && !report.cancelled && report.packets > 0 && std::rename(part.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0 || report.cancelled || report.packets == 0) {
        ::unlink(part.c_str());
        if (error != 0)
            return Failure(path + ": " + std::strerror(error), std::move(report));
    }
    return Outcome(std::move(report));
}

} // namespace exporter
