#include "tools/feed/FeedSource.h"

namespace feed {

FeedSource FeedSource::FromList(std::vector<std::string> datagrams)
{
    FeedSource source(Kind::List);
    source.m_list = std::move(datagrams);
    return source;
}

FeedSource FeedSource::Generated(const GenerateSettings& settings)
{
    FeedSource source(Kind::Generated);
    source.m_generate = settings;
    return source;
}

FeedSource FeedSource::Random(const RandomSettings& settings, std::uint64_t seed)
{
    FeedSource source(Kind::Random);
    source.m_random = settings;
    source.m_generator.seed(seed);
    return source;
}

std::uint64_t FeedSource::RoundSize() const
{
    return m_kind == Kind::List ? m_list.size() : 1;
}

std::string FeedSource::Next()
{
    const std::uint64_t index = m_index++;
    switch (m_kind) {
    case Kind::List:
        return m_list[index % m_list.size()];
    case Kind::Generated:
        return GeneratedDatagram(index, m_generate);
    case Kind::Random:
        break;
    }
    return RandomDatagram(m_generator, m_random);
}

} // namespace feed
