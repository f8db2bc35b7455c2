#include "ticker/TickerEngine.h"

#include "ticker/TickerProbe.h"

#include <QMetaObject>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <utility>

namespace ticker {

namespace {

constexpr unsigned DefaultIntervalMs = 10;
// Behind by more than this many steps (a suspended process, say), the timer starts afresh instead of
// running the missed steps back to back.
constexpr int MaxCatchUpSteps = 10;

} // namespace

TickerEngine::TickerEngine(QWidget& owner) : interval(DefaultIntervalMs), owner_(owner)
{
    doorbell_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (doorbell_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(doorbell_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { AnswerDoorbell(); });
}

TickerEngine::~TickerEngine()
{
    Stop();
    // The notifier must never watch a closed descriptor.
    notifier_.reset();
    if (doorbell_ >= 0)
        ::close(doorbell_);
}

void TickerEngine::Start()
{
    if (Running())
        return;
    {
        const std::lock_guard lock(mutex);
        if (!std::exchange(resumeWhereStopped, false))
            motion.Restart();
        // A paint may come before the first step: it shows the text set while the ticker stood still.
        if (dirty)
            LayOutLocked();
        EnsurePictureLocked();
    }
    {
        const std::lock_guard control(controlMutex_);
        stopRequested_ = false;
    }
    try {
        thread_ = std::thread(&TickerEngine::Run, this);
    } catch (const std::system_error&) {
        // Without its timer the ticker stays still; there is nobody to tell.
    }
}

void TickerEngine::Stop()
{
    if (!Running())
        return;
    {
        const std::lock_guard control(controlMutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TickerEngine::Run()
{
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now();
    std::unique_lock control(controlMutex_);
    for (;;) {
        const std::chrono::milliseconds period(std::max(1u, interval.load()));
        due += period;
        if (wake_.wait_until(control, due, [this] { return stopRequested_; }))
            return;
        control.unlock();
        Step();
        control.lock();
        const auto now = Clock::now();
        if (now - due > MaxCatchUpSteps * period)
            due = now;
    }
}

void TickerEngine::Step()
{
    std::unique_lock lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // A change is being made: this step is dropped, not delayed.
        Tell(&TickerObserver::StepSkipped);
        return;
    }
    QRect changed = ItemRectLocked();
    if (dirty)
        LayOutLocked();
    const bool passEnded = motion.Advance();
    Tell(&TickerObserver::StepTaken);
    if (passEnded)
        Tell(&TickerObserver::PassEnded);
    EnsurePictureLocked();
    RequestRepaintLocked(changed | ItemRectLocked());
}

void TickerEngine::LayOutLocked()
{
    shaped = std::make_unique<ShapedText>(text, style);
    motion.SetItemSize(shaped->Box().width(), shaped->Box().height());
    picture = QImage();
    pictureLeft = pictureWidth = 0;
    dirty = false;
    Tell(&TickerObserver::TextRendered);
}

void TickerEngine::EnsurePictureLocked()
{
    if (!shaped)
        return;
    // The text's columns now inside the ticker.
    const int first = std::max(0, -motion.ItemLeft());
    const int end = std::min(motion.ItemWidth(), motion.TickerWidth() - motion.ItemLeft());
    if (first >= end || (first >= pictureLeft && end <= pictureLeft + pictureWidth && !picture.isNull()))
        return;
    // A ticker's width beyond what shows: the text travels that far before the next stretch is drawn.
    pictureLeft = first;
    pictureWidth = std::min(motion.ItemWidth(), first + 2 * motion.TickerWidth()) - first;
    picture = shaped->Render(pictureLeft, pictureWidth);
}

void TickerEngine::SetObserver(TickerObserver* observer)
{
    const std::lock_guard lock(observerMutex_);
    observer_.store(observer, std::memory_order_release);
}

QRect TickerEngine::ItemRectLocked() const
{
    return QRect(motion.ItemLeft(), motion.ItemTop(), motion.ItemWidth(), motion.ItemHeight());
}

void TickerEngine::RequestRepaintLocked(QRect area)
{
    area &= QRect(0, 0, motion.TickerWidth(), motion.TickerHeight());
    if (area.isEmpty())
        return;
    pendingRepaint |= area;
    if (repaintPosted)
        return;
    // One request in flight at a time, so a stalled UI thread finds one request, not a backlog.
    repaintPosted = true;
    if (doorbell_ >= 0) {
        const std::uint64_t ring = 1;
        // Only a counter at its limit refuses, and one request in flight never takes it there.
        [[maybe_unused]] const ssize_t written = ::write(doorbell_, &ring, sizeof ring);
        return;
    }
    // Posted with the widget as context, so Qt drops it if the widget, and with it this engine, goes first.
    const auto flush = [this] { FlushRepaint(); };
    QMetaObject::invokeMethod(&owner_, flush, Qt::QueuedConnection);
}

void TickerEngine::AnswerDoorbell()
{
    std::uint64_t rings = 0;
    [[maybe_unused]] const ssize_t taken = ::read(doorbell_, &rings, sizeof rings);
    FlushRepaint();
}

void TickerEngine::FlushRepaint()
{
    QRect area;
    {
        const std::lock_guard lock(mutex);
        area = std::exchange(pendingRepaint, QRect());
        repaintPosted = false;
    }
    owner_.update(area);
}

void TickerEngine::Tell(void (TickerObserver::*event)())
{
    if (observer_.load(std::memory_order_acquire) == nullptr)
        return;
    const std::lock_guard lock(observerMutex_);
    // Read again under the lock: a replacement made meanwhile has the last word.
    if (TickerObserver* observer = observer_.load(std::memory_order_relaxed))
        (observer->*event)();
}

} // namespace ticker
