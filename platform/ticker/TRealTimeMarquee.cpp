#include "platform/ticker/TRealTimeMarquee.h"

#include "core/MarqueeMotion.h"
#include "platform/ticker/MarqueeAccessibility.h"
#include "platform/ticker/MarqueeItemRenderer.h"
#include "platform/ticker/MarqueeObserver.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace ticker {

namespace {

constexpr unsigned DefaultIntervalMs = 10;
// Behind by more than this many steps (a suspended process, say), the timer starts afresh instead of
// running the missed steps back to back.
constexpr int MaxCatchUpSteps = 10;

} // namespace

// The state that the timer thread's steps share with the changes made on the UI thread. Every field
// under "guarded" is read and written only with `mutex` held.
struct TRealTimeMarquee::Engine {
    explicit Engine(TRealTimeMarquee& owner);
    ~Engine();

    void Start();
    void Stop();
    bool Running() const { return thread.joinable(); }

    void Run();
    void Step();
    void LayOutLocked();
    void EnsurePictureLocked();
    QRect ItemRectLocked() const;
    void RequestRepaintLocked(QRect area);
    void AnswerDoorbell();
    void Tell(void (MarqueeObserver::*event)());

    TRealTimeMarquee& owner;

    mutable std::mutex mutex;
    // guarded:
    core::MarqueeMotion motion;
    QString text;
    bool dirty = true;
    MarqueeItemStyle style;
    std::unique_ptr<MarqueeItemLayout> layout;
    // The stretch of the item drawn so far: its columns from pictureLeft on.
    QImage picture;
    int pictureLeft = 0;
    int pictureWidth = 0;
    QRect pendingRepaint;
    bool repaintPosted = false;
    bool active = true;

    // UI thread only.
    bool windowShown = false;
    bool paused = false;
    // The next start goes on from where a pause stopped the motion.
    bool resumeWhereStopped = false;

    std::atomic<unsigned> interval{DefaultIntervalMs};

    // A lock of its own, so a skipped step can be told without the state's lock.
    std::mutex observerMutex;
    MarqueeObserver* observer = nullptr; // guarded by observerMutex

    std::mutex controlMutex;
    std::condition_variable wake;
    bool stopRequested = false; // guarded by controlMutex
    std::thread thread;

    // The timer thread asks for a repaint by ringing this doorbell, which the UI thread's notifier
    // answers, rather than by posting to Qt: it then hands nothing to Qt across threads, and the hand-over
    // is one that ThreadSanitizer can follow. -1 when none could be made; requests are posted then.
    int doorbell = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

TRealTimeMarquee::Engine::Engine(TRealTimeMarquee& owner) : owner(owner)
{
    doorbell = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (doorbell < 0)
        return;
    notifier = std::make_unique<QSocketNotifier>(doorbell, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { AnswerDoorbell(); });
}

TRealTimeMarquee::Engine::~Engine()
{
    Stop();
    // The notifier must never watch a closed descriptor.
    notifier.reset();
    if (doorbell >= 0)
        ::close(doorbell);
}

void TRealTimeMarquee::Engine::Start()
{
    if (Running())
        return;
    if (!std::exchange(resumeWhereStopped, false)) {
        const std::lock_guard lock(mutex);
        motion.Restart();
    }
    {
        const std::lock_guard control(controlMutex);
        stopRequested = false;
    }
    try {
        thread = std::thread(&Engine::Run, this);
    } catch (const std::system_error&) {
        // Without its timer the ticker stays still; there is nobody to tell.
    }
}

void TRealTimeMarquee::Engine::Stop()
{
    if (!Running())
        return;
    {
        const std::lock_guard control(controlMutex);
        stopRequested = true;
    }
    wake.notify_all();
    thread.join();
}

void TRealTimeMarquee::Engine::Run()
{
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now();
    std::unique_lock control(controlMutex);
    for (;;) {
        const std::chrono::milliseconds period(std::max(1u, interval.load()));
        due += period;
        if (wake.wait_until(control, due, [this] { return stopRequested; }))
            return;
        control.unlock();
        Step();
        control.lock();
        const auto now = Clock::now();
        if (now - due > MaxCatchUpSteps * period)
            due = now;
    }
}

void TRealTimeMarquee::Engine::Step()
{
    std::unique_lock lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // A change is being made: this step is dropped, not delayed.
        Tell(&MarqueeObserver::StepSkipped);
        return;
    }
    QRect changed = ItemRectLocked();
    if (dirty)
        LayOutLocked();
    const bool passEnded = motion.Advance();
    Tell(&MarqueeObserver::StepTaken);
    if (passEnded)
        Tell(&MarqueeObserver::PassEnded);
    EnsurePictureLocked();
    RequestRepaintLocked(changed | ItemRectLocked());
}

void TRealTimeMarquee::Engine::LayOutLocked()
{
    layout = std::make_unique<MarqueeItemLayout>(text, style);
    motion.SetItemSize(layout->Box().width(), layout->Box().height());
    picture = QImage();
    pictureLeft = pictureWidth = 0;
    dirty = false;
    Tell(&MarqueeObserver::TextRendered);
}

void TRealTimeMarquee::Engine::EnsurePictureLocked()
{
    if (!layout)
        return;
    // The item's columns now inside the ticker.
    const int first = std::max(0, -motion.ItemLeft());
    const int end = std::min(motion.ItemWidth(), motion.TickerWidth() - motion.ItemLeft());
    if (first >= end || (first >= pictureLeft && end <= pictureLeft + pictureWidth && !picture.isNull()))
        return;
    // A ticker's width beyond what shows: the item travels that far before the next stretch is drawn.
    pictureLeft = first;
    pictureWidth = std::min(motion.ItemWidth(), first + 2 * motion.TickerWidth()) - first;
    picture = layout->Render(pictureLeft, pictureWidth);
}

QRect TRealTimeMarquee::Engine::ItemRectLocked() const
{
    return QRect(motion.ItemLeft(), motion.ItemTop(), motion.ItemWidth(), motion.ItemHeight());
}

void TRealTimeMarquee::Engine::RequestRepaintLocked(QRect area)
{
    area &= QRect(0, 0, motion.TickerWidth(), motion.TickerHeight());
    if (area.isEmpty())
        return;
    pendingRepaint |= area;
    if (repaintPosted)
        return;
    // One request in flight at a time, so a stalled UI thread finds one request, not a backlog.
    repaintPosted = true;
    if (doorbell >= 0) {
        const std::uint64_t ring = 1;
        // Only a counter at its limit refuses, and one request in flight never takes it there.
        [[maybe_unused]] const ssize_t written = ::write(doorbell, &ring, sizeof ring);
        return;
    }
    // Posted to the widget itself, so Qt drops it if the widget is destroyed first.
    QMetaObject::invokeMethod(&owner, &TRealTimeMarquee::FlushRepaint, Qt::QueuedConnection);
}

void TRealTimeMarquee::Engine::AnswerDoorbell()
{
    std::uint64_t rings = 0;
    [[maybe_unused]] const ssize_t taken = ::read(doorbell, &rings, sizeof rings);
    owner.FlushRepaint();
}

void TRealTimeMarquee::Engine::Tell(void (MarqueeObserver::*event)())
{
    const std::lock_guard lock(observerMutex);
    if (observer != nullptr)
        (observer->*event)();
}

QString TMarqueeItem::Text() const
{
    return owner_.ItemText();
}

void TMarqueeItem::SetText(const QString& text)
{
    owner_.SetItemText(text);
}

TMarqueeItem& TMarqueeCollection::operator[](int index)
{
    Q_ASSERT(index == 0);
    return item_;
}

TRealTimeMarquee::TRealTimeMarquee(QWidget* parent)
    : QWidget(parent), engine_(std::make_unique<Engine>(*this)), items_(*this)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // paintEvent covers every pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    RefreshStyle();
    InstallMarqueeAccessibility();
}

TRealTimeMarquee::~TRealTimeMarquee()
{
    // The timer thread must be gone before anything it touches is.
    engine_->Stop();
}

bool TRealTimeMarquee::Active() const
{
    const std::lock_guard lock(engine_->mutex);
    return engine_->active;
}

void TRealTimeMarquee::SetActive(bool active)
{
    {
        const std::lock_guard lock(engine_->mutex);
        engine_->active = active;
    }
    const bool moving = Moving();
    if (!active) {
        engine_->Stop();
        engine_->resumeWhereStopped = false;
    } else if (engine_->windowShown && !engine_->paused) {
        engine_->Start();
    }
    if (Moving() != moving)
        NotifyMarqueeMotionChanged(*this);
}

void TRealTimeMarquee::SetPaused(bool paused)
{
    if (engine_->paused == paused)
        return;
    const bool moving = Moving();
    engine_->paused = paused;
    if (paused && engine_->Running()) {
        engine_->Stop();
        engine_->resumeWhereStopped = true;
    } else if (!paused && engine_->windowShown && Active()) {
        engine_->Start();
    }
    if (Moving() != moving)
        NotifyMarqueeMotionChanged(*this);
}

bool TRealTimeMarquee::Paused() const
{
    return engine_->paused;
}

bool TRealTimeMarquee::Moving() const
{
    return engine_->Running();
}

void TRealTimeMarquee::SetInterval(unsigned milliseconds)
{
    engine_->interval = milliseconds;
}

void TRealTimeMarquee::SetStep(unsigned char pixels)
{
    const std::lock_guard lock(engine_->mutex);
    engine_->motion.SetStep(pixels);
}

void TRealTimeMarquee::SetLoopSpacing(int percent)
{
    const std::lock_guard lock(engine_->mutex);
    engine_->motion.SetLoopSpacing(percent);
}

TMarqueeSnapshot TRealTimeMarquee::Snapshot() const
{
    const std::lock_guard lock(engine_->mutex);
    const core::MarqueeMotion& motion = engine_->motion;
    TMarqueeSnapshot snapshot;
    snapshot.tickerWidth = motion.TickerWidth();
    snapshot.loopGap = motion.LoopGap();
    snapshot.itemWidth = engine_->dirty ? 0 : motion.ItemWidth();
    snapshot.distance = motion.Distance();
    return snapshot;
}

void TRealTimeMarquee::SetObserver(MarqueeObserver* observer)
{
    const std::lock_guard lock(engine_->observerMutex);
    engine_->observer = observer;
}

void TRealTimeMarquee::paintEvent(QPaintEvent* event)
{
    QImage picture;
    QPoint at;
    {
        const std::lock_guard lock(engine_->mutex);
        if (engine_->style.pixelRatio != devicePixelRatioF()) {
            engine_->style.pixelRatio = devicePixelRatioF();
            engine_->dirty = true;
        }
        // With no timer thread there is no next step to render a change.
        if (!engine_->Running()) {
            if (engine_->dirty)
                engine_->LayOutLocked();
            engine_->EnsurePictureLocked();
        }
        picture = engine_->picture;
        at = QPoint(engine_->motion.ItemLeft() + engine_->pictureLeft, engine_->motion.ItemTop());
    }
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(backgroundRole()));
    painter.drawImage(at, picture);
}

void TRealTimeMarquee::resizeEvent(QResizeEvent* event)
{
    {
        const std::lock_guard lock(engine_->mutex);
        engine_->motion.SetTickerSize(width(), height());
    }
    QWidget::resizeEvent(event);
}

void TRealTimeMarquee::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        RefreshStyle();
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TRealTimeMarquee::showEvent(QShowEvent* event)
{
    engine_->windowShown = true;
    if (Active() && !engine_->paused)
        engine_->Start();
    QWidget::showEvent(event);
}

QString TRealTimeMarquee::ItemText() const
{
    const std::lock_guard lock(engine_->mutex);
    return engine_->text;
}

void TRealTimeMarquee::SetItemText(const QString& text)
{
    {
        const std::lock_guard lock(engine_->mutex);
        if (engine_->text == text)
            return;
        // Measured and rendered by the next step, once however often the text changes before it.
        engine_->text = text;
        engine_->dirty = true;
    }
    if (!engine_->Running())
        update();
    NotifyMarqueeTextChanged(*this);
}

void TRealTimeMarquee::RefreshStyle()
{
    MarqueeItemStyle style{IndependentFontCopy(font()), palette().color(foregroundRole()),
                           palette().color(backgroundRole()), devicePixelRatioF()};
    const std::lock_guard lock(engine_->mutex);
    engine_->style = std::move(style);
    engine_->dirty = true;
}

void TRealTimeMarquee::FlushRepaint()
{
    QRect area;
    {
        const std::lock_guard lock(engine_->mutex);
        area = std::exchange(engine_->pendingRepaint, QRect());
        engine_->repaintPosted = false;
    }
    update(area);
}

} // namespace ticker
