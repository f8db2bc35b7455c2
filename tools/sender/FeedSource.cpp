#include "tools/sender/FeedSource.h"

namespace sender {

FeedSource FeedSource::FromList(std::vector<std::string> datagrams)
{
    FeedSource source(Kind::List);
    source.list_ = std::move(datagrams);
    return source;
}

FeedSource FeedSource::Generated(const GenerateSettings& settings)
{
    FeedSource source(Kind::Generated);
    source.generate_ = settings;
    return source;
}

FeedSource FeedSource::Random(const RandomSettings& settings, std::uint64_t seed)
{
    FeedSource source(Kind::Random);
    source.random_ = settings;
    source.generator_.seed(seed);
    return source;
}

std::uint64_t FeedSource::RoundSize() const
{
    return kind_ == Kind::List ? list_.size() : 1;
}

std::string FeedSource::Next()
{
    const std::uint64_t index = index_++;
    switch (kind_) {
    case Kind::List:
        return list_[index % list_.size()];
    case Kind::Generated:
        return GeneratedDatagram(index, generate_);
    case Kind::Random:
        break;
    }
    return RandomDatagram(generator_, random_);
}

} // namespace sender
