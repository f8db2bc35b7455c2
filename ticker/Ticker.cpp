#include "ticker/Ticker.h"

#include "ticker/TickerAccessibility.h"
#include "ticker/TickerEngine.h"
#include "ticker/TickerProbe.h"

#include <QPaintEvent>
#include <QPainter>

#include <optional>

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

Ticker::~Ticker() = default;

QString Ticker::Text() const
{
    return engine_->Text();
}

void Ticker::SetText(const QString& text)
{
    const std::optional<QString> before = engine_->SetText(text);
    if (!before)
        return;
    if (!engine_->Running())
        update();
    NotifyTickerTextChanged(*this, *before);
}

bool Ticker::Active() const
{
    return engine_->Active();
}

void Ticker::SetActive(bool active)
{
    if (engine_->SetActive(active))
        NotifyTickerMotionChanged(*this);
}

void Ticker::SetPaused(bool paused)
{
    if (engine_->SetPaused(paused))
        NotifyTickerMotionChanged(*this);
}

bool Ticker::Paused() const
{
    return engine_->Paused();
}

bool Ticker::Moving() const
{
    return engine_->Running();
}

void Ticker::SetInterval(unsigned milliseconds)
{
    engine_->SetInterval(milliseconds);
}

void Ticker::SetStep(unsigned char pixels)
{
    engine_->SetStep(pixels);
}

void Ticker::SetLoopSpacing(int percent)
{
    engine_->SetLoopSpacing(percent);
}

TickerSnapshot Ticker::Snapshot() const
{
    return engine_->Snapshot();
}

void Ticker::SetObserver(TickerObserver* observer)
{
    engine_->SetObserver(observer);
}

void Ticker::paintEvent(QPaintEvent* event)
{
    const TickerEngine::Picture picture = engine_->PictureToPaint(devicePixelRatioF());
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(backgroundRole()));
    painter.drawImage(picture.at, picture.image);
}

void Ticker::resizeEvent(QResizeEvent* event)
{
    engine_->SetTickerSize(width(), height());
    QWidget::resizeEvent(event);
}

void Ticker::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        RefreshStyle();
        // Repaints the whole widget, as the steps only ask for the area the text covers and the
        // background may have changed too.
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void Ticker::showEvent(QShowEvent* event)
{
    if (engine_->SetShown(true))
        NotifyTickerMotionChanged(*this);
    QWidget::showEvent(event);
}

void Ticker::hideEvent(QHideEvent* event)
{
    // Nobody sees the text move: a thread stepping it would only spend the processor.
    if (engine_->SetShown(false))
        NotifyTickerMotionChanged(*this);
    QWidget::hideEvent(event);
}

void Ticker::RefreshStyle()
{
    engine_->SetStyle({IndependentFontCopy(font()), palette().color(foregroundRole()),
                       palette().color(backgroundRole()), devicePixelRatioF()});
}

} // namespace ticker
