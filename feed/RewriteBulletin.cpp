#include "feed/TextRules.h"

#include <array>
#include <utility>

namespace feed {

namespace {

constexpr std::size_t kBulletinLength = 512;

struct Replacement {
    std::string_view oldText;
    std::string_view newText;
};

// The order is part of the rules: "EK/," must go before "/,", and everything that yields or removes
// spaces before the pairwise space deletion, so that spaces around a code count together with its own.
constexpr std::array<Replacement, 18> kCodeTable{{
    {"- #T1", ""},
    {"EK/,", "\n"},
    {"/.", " "},
    {"/,", " "},
    {"/Q04", " +++ "},
    {"/Q05", " +++ "},
    {"/Q06", " +++ "},
    {"/Q09", " +++ "},
    {"/Q14", " +++ "},
    {"/Q16", " +++ "},
    {"/Q22", " +++ "},
    {"/Q21", " - "},
    {"/Q23", " - "},
    {"/Q24", ""},
    {"\r", " "},
    {"\t", " "},
    {"  ", ""},
    {"/7121", " UTC --- "},
}};

// Only the spaces that " UTC --- " brought together, and any beyond a NUL, are left doubled here.
// ReplaceAll never reaches past a NUL, so a pass that shrinks nothing ends the loop.
void CollapseSpaces(std::string& bulletin)
{
    while (bulletin.find("  ") != std::string::npos) {
        std::string collapsed = ReplaceAll(bulletin, "  ", " ");
        if (collapsed.size() == bulletin.size())
            return;
        bulletin = std::move(collapsed);
    }
}

// Pairs the first "/F04" with the first "/T" of the whole text, NULs included; a "/T" ahead of the
// first "/F04" ends the removal for good.
void RemoveSegments(std::string& bulletin)
{
    for (;;) {
        const std::size_t from = bulletin.find("/F04");
        const std::size_t to = bulletin.find("/T");
        if (from == std::string::npos || to == std::string::npos || to < from)
            return;
        bulletin.erase(from, to + 2 - from);
    }
}

} // namespace

std::string RewriteBulletin(std::string_view datagram)
{
    std::size_t start = datagram.find("/M80");
    if (start == std::string_view::npos)
        start = datagram.find("/M81");
    if (start == std::string_view::npos)
        return {};

    std::string bulletin(datagram.substr(start, kBulletinLength));
    for (const Replacement& row : kCodeTable)
        bulletin = ReplaceAll(bulletin, row.oldText, row.newText);
    CollapseSpaces(bulletin);

    bulletin = ReplaceAll(bulletin, "/M80", "KivoNews0:");
    bulletin = ReplaceAll(bulletin, "/M81", "KivoNews1:");

    RemoveSegments(bulletin);

    // Labelled last, so codes deleted above can bring "/G57" or "/G47" next to the label.
    bulletin = ReplaceAll(bulletin, "KivoNews1:/G57", "KivoSports:\n");
    bulletin = ReplaceAll(bulletin, "KivoNews1:/G47", "KivoSPORTS:\n");
    return bulletin;
}

} // namespace feed
