#include "tools/sender/CaptureFeed.h"

#include "feed/Quoted.h"
#include "tools/sender/CaptureFile.h"

namespace sender {

std::variant<CaptureFeed, CaptureError> ReadCapture(const std::string& path,
                                                    const std::optional<std::string>& filter)
{
    const std::string name = path == "-" ? "standard input" : path;
    std::string error;
    const std::unique_ptr<CaptureFile> file = CaptureFile::Open(path, error);
    // libpcap names the file itself when it cannot open it, not when it cannot read it.
    if (!file)
        return CaptureError{error.starts_with(path + ": ") ? error : name + ": " + error};
    const std::optional<LinkType> link = file->Link();
    if (!link)
        return CaptureError{name + ": its frames are of link type " + file->LinkName() +
                            ", which the sender does not read (it reads Ethernet, Linux cooked, BSD "
                            "loopback and raw IP)"};
    if (filter && !file->SetFilter(*filter, error))
        return CaptureError{"--filter " + feed::Quoted(*filter) + ": " + error, true};

    CaptureFeed capture;
    CaptureDatagrams datagrams(*link, {}, [&file](std::string_view frame) { return file->Chooses(frame); });
    CaptureFile::Frame frame;
    for (;;) {
        const CaptureFile::Read read = file->Next(frame, error);
        if (read == CaptureFile::Read::End)
            break;
        if (read == CaptureFile::Read::Failed) {
            capture.feed.warnings.push_back(name + ": " + error + "; the datagrams before it are sent");
            break;
        }
        ++capture.frames;
        if (std::optional<std::string> payload =
                datagrams.Add(frame.bytes, frame.wireLength, frame.timeMicros, frame.chosen)) {
            capture.feed.datagrams.push_back(std::move(*payload));
            capture.feed.arrivals.push_back(frame.timeMicros);
        }
    }
    datagrams.Finish();
    capture.skipped = datagrams.Skipped();
    return capture;
}

} // namespace sender
