#include "tests/support/EventLoopWaits.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace load {

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QEventLoop loop;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || std::chrono::steady_clock::now() >= deadline)
            loop.quit();
    });
    check.start();
    loop.exec();
    return done();
}

void RunFor(int ms)
{
    // One timer and no polling, so a run of an idle window adds no wake-ups of its own.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace load
