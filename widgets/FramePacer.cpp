#include "widgets/FramePacer.h"

#include <algorithm>
#include <chrono>

namespace widgets {

FramePacer::FramePacer(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FramePacer::tick);
}

void FramePacer::Request()
{
    if (timer_.isActive())
        return;
    // The next frame is due one period after the last one was due; after a quiet spell, at the next
    // point of the grid.
    using namespace std::chrono;
    const qint64 now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    const qint64 nextOnGrid = (now + FrameMilliseconds - 1) / FrameMilliseconds * FrameMilliseconds;
    due_ = std::max(due_ + FrameMilliseconds, nextOnGrid);
    timer_.start(int(due_ - now));
}

} // namespace widgets
