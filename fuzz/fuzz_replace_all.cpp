// ReplaceAll against a byte-by-byte model, plus the properties that define one left-to-right pass.

#include "feed/TextRules.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ReferenceText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Describe(const std::string& text, const std::string& oldText, const std::string& newText)
{
    return "old=[" + oldText + "] new=[" + newText + "] text=[" + text + "]";
}

// Puts `oldText` back where each insertion went: what the replacement consumed must come back.
std::string Undo(const std::string& result, const std::vector<fuzz::Insertion>& insertions,
                 const std::string& oldText)
{
    std::string undone;
    std::size_t from = 0;
    for (const fuzz::Insertion& insertion : insertions) {
        undone.append(result, from, insertion.begin - from);
        undone += oldText;
        from = insertion.end;
    }
    undone.append(result, from);
    return undone;
}

// Every occurrence of `oldText` left in the searched part must overlap an insertion, or straddle the
// point where an empty one was made: anything else is one the pass should have replaced.
bool OnlyInsertedOccurrencesRemain(const std::string& result, std::size_t searchedEnd,
                                   const std::vector<fuzz::Insertion>& insertions, const std::string& oldText)
{
    std::size_t next = 0;
    for (std::size_t at = 0; at + oldText.size() <= searchedEnd; ++at) {
        if (result.compare(at, oldText.size(), oldText) != 0)
            continue;
        while (next < insertions.size() && insertions[next].end <= at)
            ++next;
        const bool touches = next < insertions.size() && insertions[next].begin < at + oldText.size();
        if (!touches)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string oldText = provider.ConsumeRandomLengthString(8);
    const std::string newText = provider.ConsumeRandomLengthString(16);
    const std::string text = provider.ConsumeRemainingBytesAsString();
    if (oldText.empty())
        return 0; // outside the contract
    const std::string input = Describe(text, oldText, newText);

    const std::string result = feed::ReplaceAll(text, oldText, newText);

    std::vector<fuzz::Insertion> insertions;
    const std::string expected = fuzz::ModelReplaceAll(text, oldText, newText, &insertions);
    fuzz::Require(result == expected, "ReplaceAll equals the byte-by-byte model", input);

    const std::size_t nul = fuzz::FirstNul(text);
    const std::size_t tailLength = text.size() - nul;
    fuzz::Require(result.size() >= tailLength &&
                      result.compare(result.size() - tailLength, tailLength, text, nul, tailLength) == 0,
                  "everything from the first NUL on is carried over unchanged", input);

    const auto count = static_cast<std::ptrdiff_t>(insertions.size());
    const auto grown =
        static_cast<std::ptrdiff_t>(newText.size()) - static_cast<std::ptrdiff_t>(oldText.size());
    fuzz::Require(static_cast<std::ptrdiff_t>(result.size()) ==
                      static_cast<std::ptrdiff_t>(text.size()) + count * grown,
                  "length changes by the difference per occurrence", input);

    // The checks below hold the model to the definition, so that agreeing with it means something.
    fuzz::Require(Undo(expected, insertions, oldText) == text,
                  "model: undoing the insertions restores the text", input);
    fuzz::Require(OnlyInsertedOccurrencesRemain(expected, expected.size() - tailLength, insertions, oldText),
                  "no occurrence of old survives outside the inserted text", input);

    if (fuzz::NaiveFind(std::string_view(text).substr(0, nul), oldText) == fuzz::kNotFound)
        fuzz::Require(result == text, "text without an occurrence before the NUL is returned as is", input);
    if (newText == oldText)
        fuzz::Require(result == text, "replacing old by itself changes nothing", input);
    return 0;
}
