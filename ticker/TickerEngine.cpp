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

TickerEngine::TickerEngine(QWidget& owner) : owner_(owner), interval_(DefaultIntervalMs)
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
    // The timer thread must be gone before anything it touches is.
    Stop();
    // The notifier must never watch a closed descriptor.
    notifier_.reset();
    if (doorbell_ >= 0)
        ::close(doorbell_);
}

QString TickerEngine::Text() const
{
    const std::lock_guard lock(mutex_);
    return text_;
}

std::optional<QString> TickerEngine::SetText(const QString& text)
{
    const std::lock_guard lock(mutex_);
    if (text_ == text)
        return std::nullopt;
    // Measured and rendered by the next step, once however often the text changes before it.
    dirty_ = true;
    return std::exchange(text_, text);
}

void TickerEngine::SetStep(unsigned char pixels)
{
    const std::lock_guard lock(mutex_);
    motion_.SetStep(pixels);
}

void TickerEngine::SetLoopSpacing(int percent)
{
    const std::lock_guard lock(mutex_);
    motion_.SetLoopSpacing(percent);
}

void TickerEngine::SetTickerSize(int width, int height)
{
    const std::lock_guard lock(mutex_);
    motion_.SetTickerSize(width, height);
}

void TickerEngine::SetStyle(TextStyle style)
{
    const std::lock_guard lock(mutex_);
    style_ = std::move(style);
    dirty_ = true;
}

void TickerEngine::SetInterval(unsigned milliseconds)
{
    interval_ = milliseconds;
}

TickerEngine::Picture TickerEngine::PictureToPaint(qreal pixelRatio)
{
    const std::lock_guard lock(mutex_);
    if (style_.pixelRatio != pixelRatio) {
        style_.pixelRatio = pixelRatio;
        dirty_ = true;
    }
    // With no timer thread there is no next step to render a change.
    if (!Running()) {
        if (dirty_)
            LayOutLocked();
        EnsurePictureLocked();
    }
    return {picture_, QPoint(motion_.ItemLeft() + pictureLeft_, motion_.ItemTop())};
}

bool TickerEngine::SetActive(bool active)
{
    active_ = active;
    const bool changed = FollowState();
    // Stopped, not held: the next start begins at the right edge.
    if (!active)
        resumeWhereStopped_ = false;
    return changed;
}

bool TickerEngine::SetPaused(bool paused)
{
    if (paused_ == paused)
        return false;
    paused_ = paused;
    return FollowState();
}

bool TickerEngine::SetShown(bool shown)
{
    shown_ = shown;
    return FollowState();
}

TickerSnapshot TickerEngine::Snapshot() const
{
    const std::lock_guard lock(mutex_);
    TickerSnapshot snapshot;
    snapshot.tickerWidth = motion_.TickerWidth();
    snapshot.loopGap = motion_.LoopGap();
    snapshot.itemWidth = dirty_ ? 0 : motion_.ItemWidth();
    snapshot.distance = motion_.Distance();
    return snapshot;
}

bool TickerEngine::FollowState()
{
    const bool running = Running();
    if (active_ && !paused_ && shown_) {
        Start();
    } else if (running) {
        Stop();
        resumeWhereStopped_ = true;
    }
    return Running() != running;
}

void TickerEngine::Start()
{
    if (Running())
        return;
    {
        const std::lock_guard lock(mutex_);
        if (!std::exchange(resumeWhereStopped_, false)) {
            // At the right edge nothing shows yet: the first step lays the text out on the timer thread.
            motion_.Restart();
        } else {
            // A paint may come before the first step: it shows the text set while the ticker stood still.
            if (dirty_)
                LayOutLocked();
            EnsurePictureLocked();
        }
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
        const std::chrono::milliseconds period(std::max(1u, interval_.load()));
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
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        // A change is being made: this step is dropped, not delayed.
        Tell(&TickerObserver::StepSkipped);
        return;
    }
    QRect changed = ItemRectLocked();
    if (dirty_)
        LayOutLocked();
    const bool passEnded = motion_.Advance();
    Tell(&TickerObserver::StepTaken);
    if (passEnded)
        Tell(&TickerObserver::PassEnded);
    EnsurePictureLocked();
    RequestRepaintLocked(changed | ItemRectLocked());
}

void TickerEngine::LayOutLocked()
{
    shaped_ = std::make_unique<ShapedText>(text_, style_);
    motion_.SetItemSize(shaped_->Box().width(), shaped_->Box().height());
    picture_ = QImage();
    pictureLeft_ = pictureWidth_ = 0;
    dirty_ = false;
    Tell(&TickerObserver::TextRendered);
}

void TickerEngine::EnsurePictureLocked()
{
    if (!shaped_)
        return;
    // The text's columns now inside the ticker.
    const int first = std::max(0, -motion_.ItemLeft());
    const int end = std::min(motion_.ItemWidth(), motion_.TickerWidth() - motion_.ItemLeft());
    if (first >= end || (first >= pictureLeft_ && end <= pictureLeft_ + pictureWidth_ && !picture_.isNull()))
        return;
    // A ticker's width beyond what shows: the text travels that far before the next stretch is drawn.
    pictureLeft_ = first;
    pictureWidth_ = std::min(motion_.ItemWidth(), first + 2 * motion_.TickerWidth()) - first;
    picture_ = shaped_->Render(pictureLeft_, pictureWidth_);
}

void TickerEngine::SetObserver(TickerObserver* observer)
{
    const std::lock_guard lock(observerMutex_);
    observer_.store(observer, std::memory_order_release);
}

QRect TickerEngine::ItemRectLocked() const
{
    return QRect(motion_.ItemLeft(), motion_.ItemTop(), motion_.ItemWidth(), motion_.ItemHeight());
}

void TickerEngine::RequestRepaintLocked(QRect area)
{
    area &= QRect(0, 0, motion_.TickerWidth(), motion_.TickerHeight());
    if (area.isEmpty())
        return;
    pendingRepaint_ |= area;
    if (repaintPosted_)
        return;
    // One request in flight at a time, so a stalled UI thread finds one request, not a backlog.
    repaintPosted_ = true;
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
        const std::lock_guard lock(mutex_);
        area = std::exchange(pendingRepaint_, QRect());
        repaintPosted_ = false;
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
