#include "playback/SeekIndex.h"

#include <algorithm>

namespace playback {

namespace {

bool Earlier(const IndexEntry& entry, const Place& place)
{
    return entry.place.file < place.file ||
           (entry.place.file == place.file && entry.place.offset < place.offset);
}

} // namespace

SeekIndex::SeekIndex(std::size_t most, std::uint64_t spacing)
    : most_(std::max<std::size_t>(most, 2)), spacing_(std::max<std::uint64_t>(spacing, 1))
{
}

void SeekIndex::Offer(std::int64_t utcMicros, Place place)
{
    const auto next = std::lower_bound(entries_.begin(), entries_.end(), place, Earlier);
    if (next != entries_.end() && next->place.file == place.file &&
        next->place.offset - place.offset < spacing_)
        return;
    if (next != entries_.begin()) {
        const IndexEntry& before = *std::prev(next);
        if (before.place.file == place.file && place.offset - before.place.offset < spacing_)
            return;
    }
    entries_.insert(next, IndexEntry{utcMicros, place});
    if (entries_.size() > most_)
        Coarsen();
}

void SeekIndex::Coarsen()
{
    // Neighbours stood at least the spacing apart, so every other one stands at least twice that apart.
    spacing_ *= 2;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); i += 2)
        entries_[kept++] = entries_[i];
    entries_.resize(kept);
}

std::optional<IndexEntry> SeekIndex::Before(std::size_t file, std::int64_t utcMicros) const
{
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), Place{file, 0, 1}, Earlier);
    std::optional<IndexEntry> before;
    for (auto entry = first; entry != entries_.end() && entry->place.file == file; ++entry) {
        // Datagrams of the same time may lie before an entry of that time.
        if (entry->utcMicros >= utcMicros)
            break;
        before = *entry;
    }
    return before;
}

} // namespace playback
