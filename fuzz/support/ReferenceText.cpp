/*
 * Scans text one character at a time to give the fuzz targets results to compare with. The
 * searches sit at the bottom: the replacement model uses the match test and the first NUL, and the
 * bulletin model runs a table of replacements through it before collapsing spaces, labelling and
 * cutting segments. Searching looks through the whole text, whereas replacing stops at the first
 * NUL and copies the rest unchanged, a difference the bulletin loops have to allow for.
 */
#include "fuzz/support/ReferenceText.h"

namespace fuzz {

namespace {

// The length test comes first, so the loop never indexes past the end. An empty pattern matches at
// every position up to the size.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view pattern)
{
    if (at + pattern.size() > text.size())
        return false;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (text[at + k] != pattern[k])
            return false;
    }
    return true;
}

// 1-based position of the first occurrence, 0 when there is none: the bulletin rules count this way.
std::size_t Position(std::string_view text, std::string_view pattern)
{
    const std::size_t at = NaiveFind(text, pattern);
    return at == kNotFound ? 0 : at + 1;
}

struct Row {
    std::string_view oldText;
    std::string_view newText;
};

} // namespace

std::size_t NaiveFind(std::string_view text, std::string_view pattern)
{
    // Adding the pattern size, rather than subtracting it from the text size, keeps the unsigned
    // arithmetic from wrapping when the pattern is longer.
    for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
        if (MatchesAt(text, at, pattern))
            return at;
    }
    return kNotFound;
}

std::size_t FirstNul(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] != '\0')
        ++at;
    return at;
}

// `oldText` must not be empty: an empty match would leave `at` where it is and the loop would not
// end. Inserted text goes only to the result and is not searched again, so "aaa" with "aa"
// replaced by "a" gives "aa".
std::string ModelReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText,
                            std::vector<Insertion>* insertions)
{
    const std::string_view searched = text.substr(0, FirstNul(text));
    std::string result;
    std::size_t at = 0;
    while (at < searched.size()) {
        if (MatchesAt(searched, at, oldText)) {
            // Taken before the append, when the result's size is still the offset where the copy
            // begins.
            if (insertions)
                insertions->push_back({result.size(), result.size() + newText.size()});
            result += newText;
            at += oldText.size();
        } else {
            result += searched[at];
            ++at;
        }
    }
    result += text.substr(searched.size());
    return result;
}

std::string ModelReduceLineFeeds(std::string_view text)
{
    const std::size_t end = FirstNul(text);
    std::string result;
    std::size_t at = 0;
    while (at < end) {
        if (text[at] != '\n') {
            result += text[at++];
            continue;
        }
        std::size_t run = 0;
        while (at < end && text[at] == '\n') {
            ++run;
            ++at;
        }
        // Rounds up, so a single line feed survives: runs of 1, 2, 3 and 4 become 1, 1, 2 and 2.
        result.append((run + 1) / 2, '\n');
    }
    result += text.substr(end);
    return result;
}

std::string ModelRewriteBulletin(std::string_view datagram)
{
    // 1. Marker test: "/M80" anywhere wins over an earlier "/M81".
    std::size_t p = Position(datagram, "/M80");
    if (p == 0)
        p = Position(datagram, "/M81");
    if (p == 0)
        return {};

    // 2. Characters p to p + 511.
    std::string bulletin(datagram.substr(p - 1, 512));

    // 3. The replacement chain, in row order.
    static constexpr Row kRows[] = {
        {"- #T1", ""},     {"EK/,", "\n"},         {"/.", " "},       {"/,", " "},
        {"/Q04", " +++ "}, {"/Q05", " +++ "},      {"/Q06", " +++ "}, {"/Q09", " +++ "},
        {"/Q14", " +++ "}, {"/Q16", " +++ "},      {"/Q22", " +++ "}, {"/Q21", " - "},
        {"/Q23", " - "},   {"/Q24", ""},           {"\r", " "},       {"\t", " "},
        {"  ", ""},        {"/7121", " UTC --- "},
    };
    // Each row works on the output of the one before, so order matters. "EK/," must precede "/,",
    // which would otherwise eat its tail, and "\r\t" first becomes two spaces, which the "  " row
    // then deletes.
    for (const Row& row : kRows)
        bulletin = ModelReplaceAll(bulletin, row.oldText, row.newText);

    // 4. Space collapse until a pass changes nothing.
    while (Position(bulletin, "  ") > 0) {
        std::string collapsed = ModelReplaceAll(bulletin, "  ", " ");
        // Position also finds a double space behind a NUL, which the replacement cannot reach.
        // Without this exit such a bulletin would loop forever.
        if (collapsed == bulletin)
            break;
        bulletin = collapsed;
    }

    // 5. Labels.
    bulletin = ModelReplaceAll(bulletin, "/M80", "KivoNews0:");
    bulletin = ModelReplaceAll(bulletin, "/M81", "KivoNews1:");

    // 6. Segment removal: characters f through t + 1 while 0 < f < t.
    for (;;) {
        const std::size_t f = Position(bulletin, "/F04");
        const std::size_t t = Position(bulletin, "/T");
        if (!(f > 0 && f < t))
            break;
        // Converts 1-based positions to an offset and a count. In "a/F04b/Tc", f is 2 and t is 7,
        // so 7 characters go from offset 1 and "ac" remains. The loop then searches afresh, since
        // the join may form a new pair.
        bulletin.erase(f - 1, (t + 1) - f + 1);
    }

    // 7. Sports labels.
    bulletin = ModelReplaceAll(bulletin, "KivoNews1:/G57", "KivoSports:\n");
    bulletin = ModelReplaceAll(bulletin, "KivoNews1:/G47", "KivoSPORTS:\n");
    return bulletin;
}

} // namespace fuzz
