#include "tools/sender/CaptureFile.h"

#include <pcap/pcap.h>

namespace sender {

// A compiled filter, freed with the file.
struct CaptureFile::Filter {
    bpf_program program{};
    ~Filter() { pcap_freecode(&program); }
};

std::unique_ptr<CaptureFile> CaptureFile::Open(const std::string& path, std::string& error)
{
    char message[PCAP_ERRBUF_SIZE] = {};
    // Microseconds whatever the file holds: the times the recordings and the pacer keep.
    pcap_t* handle =
        pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_MICRO, message);
    if (handle == nullptr) {
        error = message;
        return nullptr;
    }
    return std::unique_ptr<CaptureFile>(new CaptureFile(handle));
}

CaptureFile::CaptureFile(pcap* handle) : handle_(handle) {}

CaptureFile::~CaptureFile()
{
    filter_.reset();
    pcap_close(handle_);
}

bool CaptureFile::SetFilter(const std::string& expression, std::string& error)
{
    auto filter = std::make_unique<Filter>();
    if (pcap_compile(handle_, &filter->program, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0) {
        error = pcap_geterr(handle_);
        return false;
    }
    filter_ = std::move(filter);
    return true;
}

bool CaptureFile::Chooses(std::string_view frame) const
{
    if (!filter_)
        return true;
    pcap_pkthdr header{};
    header.caplen = static_cast<bpf_u_int32>(frame.size());
    header.len = header.caplen;
    return pcap_offline_filter(&filter_->program, &header,
                               reinterpret_cast<const unsigned char*>(frame.data())) != 0;
}

std::optional<LinkType> CaptureFile::Link() const
{
    switch (pcap_datalink(handle_)) {
    case DLT_EN10MB:
        return LinkType::Ethernet;
    case DLT_LINUX_SLL:
        return LinkType::LinuxCooked;
    case DLT_LINUX_SLL2:
        return LinkType::LinuxCooked2;
    case DLT_NULL:
    case DLT_LOOP:
        return LinkType::BsdLoopback;
    case DLT_RAW:
    case DLT_IPV4:
    case DLT_IPV6:
        return LinkType::RawIp;
    default:
        return std::nullopt;
    }
}

std::string CaptureFile::LinkName() const
{
    const int link = pcap_datalink(handle_);
    const char* name = pcap_datalink_val_to_name(link);
    return name != nullptr ? name : "link type " + std::to_string(link);
}

CaptureFile::Read CaptureFile::Next(Frame& frame, std::string& error)
{
    pcap_pkthdr* header = nullptr;
    const unsigned char* data = nullptr;
    switch (pcap_next_ex(handle_, &header, &data)) {
    case 1:
        frame.bytes = std::string_view(reinterpret_cast<const char*>(data), header->caplen);
        frame.wireLength = header->len;
        frame.timeMicros = std::int64_t(header->ts.tv_sec) * 1'000'000 + header->ts.tv_usec;
        frame.chosen = !filter_ || pcap_offline_filter(&filter_->program, header, data) != 0;
        return Read::Frame;
    case PCAP_ERROR_BREAK:
        return Read::End;
    default:
        error = pcap_geterr(handle_);
        return Read::Failed;
    }
}

} // namespace sender
