#include "FramePacer.h"

#include <algorithm>

FramePacer::FramePacer(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FramePacer::Tick);
    clock_.start();
}

void FramePacer::Request()
{
    if (timer_.isActive())
        return;
    // The next frame is due one period after the last one was due; after a quiet spell, at once.
    const qint64 now = clock_.elapsed();
    due_ = std::max(due_ + FrameMilliseconds, now);
    timer_.start(int(due_ - now));
}
