#include "tools/sender/OutgoingFeed.h"

namespace sender {

namespace {

class ListedFeed final : public OutgoingFeed {
public:
    explicit ListedFeed(FeedSource source) : source_(std::move(source)) {}

    bool Next(std::string& datagram, std::optional<std::int64_t>& arrival) override
    {
        if (taken_ == source_.RoundSize())
            return false;
        ++taken_;
        datagram = source_.Next();
        arrival.reset();
        return true;
    }

    bool Rewind() override
    {
        taken_ = 0;
        return true;
    }

private:
    FeedSource source_;
    std::uint64_t taken_ = 0;
};

} // namespace

std::unique_ptr<OutgoingFeed> ListFeed(FeedSource source)
{
    return std::make_unique<ListedFeed>(std::move(source));
}

} // namespace sender
