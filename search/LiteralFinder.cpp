/*
 * Finds a needle in raw memory by testing two of its bytes at many places at once and comparing
 * the whole needle only where both fit. The constructor folds the needle and picks the two bytes;
 * Find runs the vector steps first and checks the places they leave one by one. LiteralPiece
 * picks, from a query, the stretch fit to be such a needle.
 */
#include "search/LiteralFinder.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace search {

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How often a byte turns up in feed text, roughly: the rarer of two candidates is tested first.
// Lower-case prose letters and the codes' slashes and digits are everywhere; capitals are rarer.
int Commonness(char c)
{
    if (c == ' ' || c == '/' || c == 'e' || c == 't' || c == 'a' || c == 'o' || c == 'i' || c == 'n' ||
        c == 's')
        return 3;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return 2;
    return 1;
}

} // namespace

// The needle must not be empty, or its size minus one would wrap round.
LiteralFinder::LiteralFinder(std::string_view needle, bool matchCase)
    : needle_(needle), mask_(needle.size(), 0)
{
    // Only letters get a mask: 'K' | 0x20 and 'k' | 0x20 are both 'k', but the same mask on other
    // bytes would make '@' equal to '`'.
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        if (!matchCase && IsAsciiLetter(needle_[i])) {
            needle_[i] = static_cast<char>(needle_[i] | 0x20);
            mask_[i] = 0x20;
        }
    }
    second_ = needle_.size() - 1;
    first_ = 0;
    // On equal commonness the earlier byte stays. In "the Q4" the Q (1) beats the t (3), so first_
    // is 4 and second_ is 5. A needle of one or two bytes skips the loop.
    for (std::size_t i = 1; i < second_; ++i) {
        if (Commonness(needle_[i]) < Commonness(needle_[first_]))
            first_ = i;
    }
}

// Reads Size() bytes from `at`, so the caller must keep `at` no later than the last possible
// start.
bool LiteralFinder::MatchesAt(const char* at) const
{
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        if ((at[i] | mask_[i]) != needle_[i])
            return false;
    }
    return true;
}

#if defined(__x86_64__)
// Thirty-two places at once where the processor has AVX2, else sixteen: the two chosen needle bytes
// both in place, then the whole needle. Returns where the vector steps stopped.
__attribute__((target("avx2"))) const char* LiteralFinder::FindWide(const char* at, const char* last,
                                                                    const char** found) const
{
    const __m256i firstByte = _mm256_set1_epi8(needle_[first_]);
    const __m256i firstMask = _mm256_set1_epi8(mask_[first_]);
    const __m256i secondByte = _mm256_set1_epi8(needle_[second_]);
    const __m256i secondMask = _mm256_set1_epi8(mask_[second_]);
    // All 32 starts must be at or before `last`. The furthest byte loaded is then at + 31 +
    // second_, at most end - 1, so no load leaves the range.
    for (; at + 32 <= last + 1; at += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + first_));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + second_));
        const __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, firstMask), firstByte),
                                              _mm256_cmpeq_epi8(_mm256_or_si256(b, secondMask), secondByte));
        // Bit k is set when both bytes fit at at + k. The lowest bit is tried first and then
        // cleared, so the earliest match wins: 0b10100 tries offset 2, then 4.
        unsigned bits = unsigned(_mm256_movemask_epi8(hits));
        while (bits != 0) {
            const int offset = __builtin_ctz(bits);
            if (MatchesAt(at + offset)) {
                *found = at + offset;
                return at;
            }
            bits &= bits - 1;
        }
    }
    return at;
}

const char* LiteralFinder::FindNarrow(const char* at, const char* last, const char** found) const
{
    const __m128i firstByte = _mm_set1_epi8(needle_[first_]);
    const __m128i firstMask = _mm_set1_epi8(mask_[first_]);
    const __m128i secondByte = _mm_set1_epi8(needle_[second_]);
    const __m128i secondMask = _mm_set1_epi8(mask_[second_]);
    // The same bound as in FindWide, for sixteen starts.
    for (; at + 16 <= last + 1; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + first_));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + second_));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstMask), firstByte),
                                           _mm_cmpeq_epi8(_mm_or_si128(b, secondMask), secondByte));
        unsigned bits = unsigned(_mm_movemask_epi8(hits));
        while (bits != 0) {
            const int offset = __builtin_ctz(bits);
            if (MatchesAt(at + offset)) {
                *found = at + offset;
                return at;
            }
            bits &= bits - 1;
        }
    }
    return at;
}
#endif

const char* LiteralFinder::Find(const char* from, const char* end) const
{
    const std::size_t size = needle_.size();
    if (std::size_t(end - from) < size)
        return end;
    const char* const last = end - size; // the last place a match can start
    const char* at = from;
#if defined(__x86_64__)
    // The processor is asked once, on the first call, and the answer is kept for all finders.
    static const bool wide = __builtin_cpu_supports("avx2");
    const char* found = nullptr;
    at = wide ? FindWide(at, last, &found) : FindNarrow(at, last, &found);
    if (found)
        return found;
#endif
    // Fewer than a full step of starts remain here, or the whole range where there are no vector
    // steps.
    for (; at <= last; ++at) {
        if (MatchesAt(at))
            return at;
    }
    return end;
}

std::string LiteralPiece(std::string_view query)
{
    std::size_t bestAt = 0, bestSize = 0;
    // A run ends at a byte the recording escapes, and the scan goes on after it. "caf", byte 0xE9,
    // " bar" gives runs of 3 and 4, so " bar" is taken; on a tie the first run stays.
    for (std::size_t i = 0; i < query.size();) {
        std::size_t j = i;
        while (j < query.size() && query[j] >= 0x20 && query[j] < 0x7F && query[j] != '\\')
            ++j;
        if (j - i > bestSize) {
            bestAt = i;
            bestSize = j - i;
        }
        i = j + 1;
    }
    return std::string(query.substr(bestAt, bestSize));
}

} // namespace search
