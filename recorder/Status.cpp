#include "recorder/Status.h"

namespace recorder {

namespace {

std::string Count(std::uint64_t datagrams)
{
    return std::to_string(datagrams) + (datagrams == 1 ? " datagram" : " datagrams");
}

long long Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

} // namespace

std::string Unhealthy(const Health& health)
{
    if (!health.reading)
        return "the reading thread has stopped";
    if (health.now - health.readerRound > ReaderPatience)
        return "the reading thread has not come round for " +
               std::to_string(Seconds(health.now - health.readerRound)) + " s";
    if (health.now - health.writerMoved > WriterPatience)
        return "the disk has not answered the writing thread for " +
               std::to_string(Seconds(health.now - health.writerMoved)) + " s";
    return {};
}

std::string StatusText(const StatusFigures& figures)
{
    std::string text = "Recording " + figures.listening + ": " + Count(figures.kept) + " kept, " +
                       std::to_string(figures.notKept) + " not kept, " + std::to_string(figures.systemDrops) +
                       " dropped by the system";
    if (figures.tooLong > 0)
        text += ", " + std::to_string(figures.tooLong) + " too long to keep";
    if (figures.silentFor)
        text += "; no datagram for " + std::to_string(figures.silentFor->count()) + " s";
    if (!figures.trouble.empty())
        text += "; unwell: " + figures.trouble;
    return text;
}

} // namespace recorder
