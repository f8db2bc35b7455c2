#include "feed/TextRules.h"

namespace feed {

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText)
{
    // The feed treats NUL as the end of the searchable text; what follows is carried over verbatim.
    const std::string_view searched = text.substr(0, text.find('\0'));

    std::size_t hit = searched.find(oldText);
    if (hit == std::string_view::npos)
        return std::string(text);

    // Reserve for the most occurrences the text can hold, so growing replacements never reallocate.
    std::size_t capacity = text.size();
    if (newText.size() > oldText.size())
        capacity += searched.size() / oldText.size() * (newText.size() - oldText.size());

    std::string result;
    result.reserve(capacity);
    std::size_t from = 0;
    while (hit != std::string_view::npos) {
        result.append(text.substr(from, hit - from));
        result.append(newText);
        from = hit + oldText.size();
        hit = searched.find(oldText, from);
    }
    result.append(text.substr(from));
    return result;
}

} // namespace feed
