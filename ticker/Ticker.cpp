#include "ticker/Ticker.h"

#include "ticker/TickerAccessibility.h"
#include "ticker/TickerEngine.h"
#include "ticker/TickerProbe.h"

#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace ticker {

Ticker::Ticker(QWidget* parent) : QWidget(parent), engine_(std::make_unique<TickerEngine>(*this))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // paintEvent covers every pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    RefreshStyle();
    InstallTickerAccessibility();
}

Ticker::~Ticker()
{
    // The timer thread must be gone before anything it touches is.
    engine_->Stop();
}

QString Ticker::Text() const
{
    const std::lock_guard lock(engine_->mutex);
    return engine_->text;
}

void Ticker::SetText(const QString& text)
{
    QString before;
    {
        const std::lock_guard lock(engine_->mutex);
        if (engine_->text == text)
            return;
        // Measured and rendered by the next step, once however often the text changes before it.
        before = std::exchange(engine_->text, text);
        engine_->dirty = true;
    }
    if (!engine_->Running())
        update();
    NotifyTickerTextChanged(*this, before);
}

bool Ticker::Active() const
{
    const std::lock_guard lock(engine_->mutex);
    return engine_->active;
}

void Ticker::SetActive(bool active)
{
    {
        const std::lock_guard lock(engine_->mutex);
        engine_->active = active;
    }
    FollowState();
    // Stopped, not held: the next start begins at the right edge.
    if (!active)
        engine_->resumeWhereStopped = false;
}

void Ticker::SetPaused(bool paused)
{
    if (engine_->paused == paused)
        return;
    engine_->paused = paused;
    FollowState();
}

bool Ticker::Paused() const
{
    return engine_->paused;
}

bool Ticker::Moving() const
{
    return engine_->Running();
}

void Ticker::SetInterval(unsigned milliseconds)
{
    engine_->interval = milliseconds;
}

void Ticker::SetStep(unsigned char pixels)
{
    const std::lock_guard lock(engine_->mutex);
    engine_->motion.SetStep(pixels);
}

void Ticker::SetLoopSpacing(int percent)
{
    const std::lock_guard lock(engine_->mutex);
    engine_->motion.SetLoopSpacing(percent);
}

TickerSnapshot Ticker::Snapshot() const
{
    const std::lock_guard lock(engine_->mutex);
    const ticker::MarqueeMotion& motion = engine_->motion;
    TickerSnapshot snapshot;
    snapshot.tickerWidth = motion.TickerWidth();
    snapshot.loopGap = motion.LoopGap();
    snapshot.itemWidth = engine_->dirty ? 0 : motion.ItemWidth();
    snapshot.distance = motion.Distance();
    return snapshot;
}

void Ticker::SetObserver(TickerObserver* observer)
{
    engine_->SetObserver(observer);
}

void Ticker::paintEvent(QPaintEvent* event)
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

void Ticker::resizeEvent(QResizeEvent* event)
{
    {
        const std::lock_guard lock(engine_->mutex);
        engine_->motion.SetTickerSize(width(), height());
    }
    QWidget::resizeEvent(event);
}

void Ticker::changeEvent(QEvent* event)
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

void Ticker::showEvent(QShowEvent* event)
{
    engine_->shown = true;
    FollowState();
    QWidget::showEvent(event);
}

void Ticker::hideEvent(QHideEvent* event)
{
    // Nobody sees the text move: a thread stepping it would only spend the processor.
    engine_->shown = false;
    FollowState();
    QWidget::hideEvent(event);
}

void Ticker::FollowState()
{
    const bool moving = Moving();
    if (Active() && !engine_->paused && engine_->shown) {
        engine_->Start();
    } else if (engine_->Running()) {
        engine_->Stop();
        engine_->resumeWhereStopped = true;
    }
    if (Moving() != moving)
        NotifyTickerMotionChanged(*this);
}

void Ticker::RefreshStyle()
{
    TextStyle style{IndependentFontCopy(font()), palette().color(foregroundRole()),
                    palette().color(backgroundRole()), devicePixelRatioF()};
    const std::lock_guard lock(engine_->mutex);
    engine_->style = std::move(style);
    engine_->dirty = true;
}

} // namespace ticker
