#include "watch/LiteralFilter.h"

#include "feed/CaseFold.h"
#include "widgets/FeedText.h"

#include <algorithm>
#include <cstring>

namespace watch {

namespace {

std::uint16_t Pair(unsigned char first, unsigned char second)
{
    return std::uint16_t(first << 8 | second);
}

} // namespace

LiteralFilter::LiteralFilter(const std::vector<WatchRule>& rules)
{
    // Bytes fold to one as their characters are one to the rules' case-insensitive matching.
    const std::array<unsigned char, 256>& fold = feed::FoldCaseTable();
    always_.assign(rules.size(), true);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const WatchEntry& entry = rules[i].Entry();
        if (entry.regularExpression)
            continue;
        const std::string bytes = widgets::EncodeWindows1252(entry.text);
        if (widgets::DecodeWindows1252(bytes) != entry.text || bytes.empty())
            continue;
        Literal literal{bytes, int(i)};
        for (char& c : literal.folded)
            c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
        always_[i] = false;
        literals_.push_back(std::move(literal));
    }
    pairIndex_.assign(literals_.empty() ? 0 : 65536, 0);
    for (int index = 0; index < int(literals_.size()); ++index) {
        const std::string& folded = literals_[std::size_t(index)].folded;
        const auto first = static_cast<unsigned char>(folded[0]);
        if (folded.size() == 1) {
            single_[first].push_back(index);
            hasSingle_ = true;
            continue;
        }
        std::uint16_t& slot = pairIndex_[Pair(first, static_cast<unsigned char>(folded[1]))];
        if (slot == 0) {
            byPair_.emplace_back();
            slot = std::uint16_t(byPair_.size());
        }
        byPair_[slot - 1u].push_back(index);
    }
}

const std::vector<bool>& LiteralFilter::MayMatch(std::string_view bytes)
{
    result_ = always_;
    if (literals_.empty())
        return result_;
    const std::array<unsigned char, 256>& fold = feed::FoldCaseTable();
    folded_.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        folded_[i] = static_cast<char>(fold[static_cast<unsigned char>(bytes[i])]);
    const std::string_view text(folded_);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto first = static_cast<unsigned char>(text[at]);
        if (hasSingle_) {
            for (const int index : single_[first])
                result_[std::size_t(literals_[std::size_t(index)].rule)] = true;
        }
        if (at + 1 >= text.size())
            break;
        const std::uint16_t slot = pairIndex_[Pair(first, static_cast<unsigned char>(text[at + 1]))];
        if (slot == 0)
            continue;
        for (const int index : byPair_[slot - 1u]) {
            const Literal& literal = literals_[std::size_t(index)];
            if (text.substr(at, literal.folded.size()) == literal.folded)
                result_[std::size_t(literal.rule)] = true;
        }
    }
    return result_;
}

} // namespace watch
