/*
 * Converts kinds to and from their names and tests an arrival against the query's time range.
 */
#include "search/Query.h"

namespace search {

std::string_view KindName(Kind kind)
{
    switch (kind) {
    case Kind::Log:
        return "log";
    case Kind::Bulletin:
        return "bulletin";
    case Kind::Raw:
        return "raw";
    }
    // Reached by a value that is not exactly one kind, such as two bits combined.
    return "";
}

std::optional<Kind> KindFromName(std::string_view name)
{
    for (const Kind kind : {Kind::Log, Kind::Bulletin, Kind::Raw}) {
        if (KindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

bool Query::Covers(std::optional<std::int64_t> utcMicros) const
{
    if (!sinceUtc && !untilUtc)
        return true;
    if (!utcMicros)
        return false;
    // With since 100 and until 200, 100 is covered and 200 is not.
    return (!sinceUtc || *utcMicros >= *sinceUtc) && (!untilUtc || *utcMicros < *untilUtc);
}

} // namespace search
