#include "search/BulletinFilter.h"

#include "feed/CaseFold.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace search {

namespace {

constexpr std::size_t kBulletinLength = 512;
constexpr std::size_t kLongestWord = 63;

// Bytes only the rewrite's own texts bring between words; a query is looked for word by word
// between them.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\n' || c == '+' || c == '-' || c == ':';
}

// The words of the rewrite's own texts ("KivoNews0:", " UTC --- "...).
constexpr std::array<std::string_view, 5> kOwnWords = {"KivoNews0", "KivoNews1", "KivoSports", "KivoSPORTS",
                                                       "UTC"};
// Those that can follow the bulletin's own bytes without a separator: the labels.
constexpr std::array<std::string_view, 4> kLabels = {"KivoNews0", "KivoNews1", "KivoSports", "KivoSPORTS"};

// Bytes the rewrite can delete outright: those of "- #T1" and "/Q24", spaces that pair off, and what
// becomes a space first (CR, tab, "/.", "/,").
constexpr std::array<bool, 256> MakeErasable()
{
    std::array<bool, 256> erasable{};
    for (const char c : std::string_view(" \r\t/.,-#T1Q24"))
        erasable[static_cast<unsigned char>(c)] = true;
    return erasable;
}
constexpr std::array<bool, 256> kErasable = MakeErasable();

std::string Folded(std::string_view text, bool matchCase)
{
    std::string folded(text);
    if (!matchCase) {
        for (char& c : folded)
            c = static_cast<char>(feed::FoldCase(static_cast<unsigned char>(c)));
    }
    return folded;
}

// The first byte in [at, end) that is one of `starts` (one or two bytes), or `end`: a memchr for each,
// kept in `next` while it lies ahead.
const char* NextStart(std::string_view starts, const char* at, const char* end, const char* (&next)[2])
{
    const char* nearest = end;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (!next[i] || next[i] < at) {
            const void* found = std::memchr(at, starts[i], std::size_t(end - at));
            next[i] = found ? static_cast<const char*>(found) : end;
        }
        nearest = std::min(nearest, next[i]);
    }
    return nearest;
}

} // namespace

BulletinFilter::BulletinFilter(std::string_view query, bool matchCase)
{
    const std::string folded = Folded(query, matchCase);
    for (std::size_t i = 0; i < folded.size();) {
        std::size_t end = i;
        while (end < folded.size() && !IsSeparator(folded[end]))
            ++end;
        std::string_view word = std::string_view(folded).substr(i, end - i);
        i = end + 1;
        bool own = false;
        for (const std::string_view text : kOwnWords)
            own = own || Folded(text, matchCase).find(word) != std::string::npos;
        if (word.empty() || own)
            continue;
        // A label may follow the word's last bytes: those could be the label's beginning.
        std::size_t labelled = 0;
        for (const std::string_view label : kLabels) {
            const std::string start = Folded(label, matchCase);
            for (std::size_t length = std::min(word.size(), start.size()); length > labelled; --length) {
                if (word.substr(word.size() - length) == std::string_view(start).substr(0, length)) {
                    labelled = length;
                    break;
                }
            }
        }
        word.remove_suffix(labelled);
        if (word.empty())
            continue;
        Word entry{std::string(word.substr(0, kLongestWord)), std::vector<std::uint64_t>(256, 0), {}};
        for (int byte = 0; byte < 256; ++byte) {
            const char seen = Folded(std::string(1, char(byte)), matchCase)[0];
            for (std::size_t j = 0; j < entry.bytes.size(); ++j) {
                if (entry.bytes[j] == seen)
                    entry.positions[std::size_t(byte)] |= std::uint64_t(1) << j;
            }
            if (entry.positions[std::size_t(byte)] & 1)
                entry.starts += char(byte);
        }
        words_.push_back(std::move(entry));
    }
}

bool BulletinFilter::Holds(const Word& word, std::string_view bulletin) const
{
    // States as bits: bit j, the word's first j bytes found. `pure`: since the last byte found came
    // only bytes the rewrite can delete; `segment`: a removed segment may have begun since.
    const std::uint64_t done = std::uint64_t(1) << word.bytes.size();
    std::uint64_t pure = 0, segment = 0;
    const char* at = bulletin.data();
    const char* const end = at + bulletin.size();
    const char* next[2] = {nullptr, nullptr};
    for (; at < end; ++at) {
        // With nothing begun, only the word's first byte can change that.
        if (!(pure | segment)) {
            if (word.starts.size() <= 2) {
                at = NextStart(word.starts, at, end, next);
            } else {
                while (at < end && !(word.positions[static_cast<unsigned char>(*at)] & 1))
                    ++at;
            }
        }
        if (at == end)
            break;
        const char c = *at;
        const auto byte = static_cast<unsigned char>(c);
        const std::uint64_t found = ((pure | segment | 1) & word.positions[byte]) << 1;
        if (found & done)
            return true;
        if (c == 'F')
            segment |= pure;
        pure = (kErasable[byte] ? pure : 0) | found;
    }
    return false;
}

bool BulletinFilter::CouldHold(std::string_view datagram) const
{
    std::size_t start = datagram.find("/M80");
    if (start == std::string_view::npos)
        start = datagram.find("/M81");
    if (start == std::string_view::npos)
        return false;
    const std::string_view bulletin = datagram.substr(start, kBulletinLength);
    for (const Word& word : words_) {
        if (!Holds(word, bulletin))
            return false;
    }
    return true;
}

} // namespace search
