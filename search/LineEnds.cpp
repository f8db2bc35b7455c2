#include "search/LineEnds.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace search {

namespace {

// Byte-wide counters, emptied before one can overflow.
constexpr std::size_t kRounds = 255;

// Lanes the compiler keeps in vector registers of any width. Counts from `at`, leaving it where the
// lanes stopped.
std::uint64_t CountInLanes(std::string_view bytes, std::size_t& at)
{
    constexpr std::size_t kLanes = 32;
    std::uint64_t count = 0;
    while (bytes.size() - at >= kLanes) {
        std::array<unsigned char, kLanes> lanes{};
        const std::size_t rounds = std::min(kRounds, (bytes.size() - at) / kLanes);
        for (std::size_t round = 0; round < rounds; ++round, at += kLanes) {
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                lanes[lane] = static_cast<unsigned char>(lanes[lane] + (bytes[at + lane] == '\n'));
        }
        for (const unsigned char lane : lanes)
            count += lane;
    }
    return count;
}

#if defined(__x86_64__)
// Sixty-four bytes a step where the processor has AVX2.
__attribute__((target("avx2"))) std::uint64_t CountWide(std::string_view bytes, std::size_t& at)
{
    const __m256i lineEnd = _mm256_set1_epi8('\n');
    std::uint64_t count = 0;
    while (bytes.size() - at >= 64) {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        const std::size_t rounds = std::min(kRounds, (bytes.size() - at) / 64);
        for (std::size_t round = 0; round < rounds; ++round, at += 64) {
            const auto* block = reinterpret_cast<const __m256i*>(bytes.data() + at);
            // A match is all ones: subtracting it adds one.
            low = _mm256_sub_epi8(low, _mm256_cmpeq_epi8(_mm256_loadu_si256(block), lineEnd));
            high = _mm256_sub_epi8(high, _mm256_cmpeq_epi8(_mm256_loadu_si256(block + 1), lineEnd));
        }
        const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(low, _mm256_setzero_si256()),
                                              _mm256_sad_epu8(high, _mm256_setzero_si256()));
        count += std::uint64_t(_mm256_extract_epi64(sums, 0)) + std::uint64_t(_mm256_extract_epi64(sums, 1)) +
                 std::uint64_t(_mm256_extract_epi64(sums, 2)) + std::uint64_t(_mm256_extract_epi64(sums, 3));
    }
    return count;
}
#endif

} // namespace

std::uint64_t CountLineEnds(std::string_view bytes)
{
    std::size_t at = 0;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    std::uint64_t count = wide ? CountWide(bytes, at) : CountInLanes(bytes, at);
#else
    std::uint64_t count = CountInLanes(bytes, at);
#endif
    return count + std::uint64_t(std::count(bytes.begin() + std::ptrdiff_t(at), bytes.end(), '\n'));
}

} // namespace search
