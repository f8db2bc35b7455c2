#pragma once

// A pcap or pcapng capture read through libpcap, frame by frame: the one place the sender meets libpcap.

#include "tools/sender/PacketLayers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct pcap;

namespace sender {

class CaptureFile {
public:
    /// Opens the capture at `path` ("-" reads standard input); nothing and a message in `error` when it
    /// cannot be read as one.
    static std::unique_ptr<CaptureFile> Open(const std::string& path, std::string& error);
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    /// Tells, for each frame, whether the BPF `expression` ("udp dst port 5555") takes it; false and what
    /// is wrong with it in `error` when libpcap cannot compile it for this capture's link type. Frames
    /// are still all read: a fragmented datagram's later fragments hold no ports for the filter to see.
    bool SetFilter(const std::string& expression, std::string& error);
    /// Whether the filter takes `frame`, one the capture does not hold (a datagram made whole); true
    /// without a filter.
    bool Chooses(std::string_view frame) const;

    /// The frames' link layer; nothing for one the sender does not read.
    std::optional<LinkType> Link() const;
    /// The link layer's name as libpcap gives it ("EN10MB"), for messages.
    std::string LinkName() const;

    struct Frame {
        std::string_view bytes; ///< valid until the next call of Next
        std::uint32_t wireLength = 0;
        std::int64_t timeMicros = 0; ///< since 1970 in UTC
        bool chosen = true;          ///< taken by the filter, or no filter was set
    };
    enum class Read { Frame, End, Failed };
    /// The next frame; Failed with the reason in `error` when the file is damaged or cut off.
    Read Next(Frame& frame, std::string& error);

private:
    struct Filter;

    explicit CaptureFile(pcap* handle);

    pcap* handle_;
    std::unique_ptr<Filter> filter_;
};

} // namespace sender
