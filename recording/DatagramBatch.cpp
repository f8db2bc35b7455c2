/*
 * Packs each item as a fixed header, the sender and the datagram's bytes, and reads them back by
 * walking from header to header.
 */
#include "recording/DatagramBatch.h"

#include <cstring>

namespace recording {

namespace {

// No padding, so every byte appended is set.
struct Header {
    std::int64_t value;
    std::uint64_t total;
    DatagramBatch::Item::Kind kind;
    std::uint32_t senderSize;
    std::uint32_t bytesSize;
    std::uint32_t unused;
};
// 8 + 8 + 4 * 4 = 32; padding or a new field would break the build here.
static_assert(sizeof(Header) == DatagramBatch::kHeaderBytes);

} // namespace

void DatagramBatch::AddDatagram(std::int64_t utcMicros, std::string_view sender, std::string_view bytes)
{
    const Header header{
        utcMicros, 0, Item::Kind::Datagram, std::uint32_t(sender.size()), std::uint32_t(bytes.size()), 0};
    buffer_.append(reinterpret_cast<const char*>(&header), sizeof header);
    buffer_ += sender;
    buffer_ += bytes;
}

void DatagramBatch::AddSystemDrops(std::uint64_t count, std::uint64_t total)
{
    const Header header{std::int64_t(count), total, Item::Kind::SystemDrops, 0, 0, 0};
    buffer_.append(reinterpret_cast<const char*>(&header), sizeof header);
}

DatagramBatch::Item DatagramBatch::ItemAt(std::size_t& at) const
{
    Header header;
    // Copied out because items start at any offset, where a Header might be misaligned.
    std::memcpy(&header, buffer_.data() + at, sizeof header);
    at += sizeof header;
    Item item;
    item.kind = header.kind;
    item.value = header.value;
    item.total = header.total;
    // A view into buffer_, not a copy. With 9 sender bytes and 100 datagram bytes, an item at 0
    // ends at 32 + 9 + 100 = 141.
    item.sender = std::string_view(buffer_).substr(at, header.senderSize);
    at += header.senderSize;
    item.bytes = std::string_view(buffer_).substr(at, header.bytesSize);
    at += header.bytesSize;
    return item;
}

} // namespace recording
