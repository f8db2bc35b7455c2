#include "tools/sender/FeedOptions.h"
#include "tools/sender/FeedRun.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");

void RequestStop(int)
{
    stopRequested = true;
}

// Ctrl-C ends a run between two datagrams, so the summary line still comes.
void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto parsed = sender::ParseArguments(arguments);
    if (const auto* error = std::get_if<sender::ArgumentError>(&parsed)) {
        std::cerr << "dravik-feed: " << error->message << "\nTry 'dravik-feed --help' for the options.\n";
        return 2;
    }
    const auto& options = std::get<sender::FeedOptions>(parsed);
    if (options.help) {
        std::cout << sender::UsageText();
        return 0;
    }
    CatchStopSignals();
    return sender::RunFeed(options, stopRequested);
}
