#pragma once

// A one-line plain-text ticker. It steps on a timer thread of its own, so a busy UI thread neither slows
// nor stops its motion; the UI thread only paints the latest picture. Every change made to it is
// serialised with the steps, and a step that falls due during a change is skipped. While nobody can see
// it (hidden, or its window minimised) the thread stands still, and the motion goes on from where it
// stood when it is shown again.

#include <QString>
#include <QWidget>

#include <memory>

namespace ticker {

class TickerEngine;
class TickerObserver;
struct TickerSnapshot;

class Ticker : public QWidget {
    Q_OBJECT

public:
    explicit Ticker(QWidget* parent = nullptr);
    ~Ticker() override;

    QString Text() const;
    /// Replaces the text without moving it: an equal text changes nothing.
    void SetText(const QString& text);

    bool Active() const;
    /// While active, the ticker moves whenever it is shown and not paused; each start begins at the right
    /// edge.
    void SetActive(bool active);
    /// Holds the motion where it stands, apart from Active: unpaused, an active ticker goes on from
    /// where it stood, or from the right edge when it was stopped or never ran meanwhile. Hiding the
    /// ticker or minimising its window holds it the same way.
    void SetPaused(bool paused);
    bool Paused() const;
    /// Whether the text is moving now: active, not paused and shown (its window not minimised).
    bool Moving() const;
    /// Milliseconds between two steps; 0 is taken as 1.
    void SetInterval(unsigned milliseconds);
    /// Pixels per step; 0 is taken as 1.
    void SetStep(unsigned char pixels);
    /// The gap between two passes, in percent of the ticker's width (0 to 100).
    void SetLoopSpacing(int percent);

    /// For measuring from outside (ticker/TickerProbe.h): where the motion stands now.
    TickerSnapshot Snapshot() const;
    /// Tells `observer` (or nobody, given null) what the timer does from now on; once this returns, the
    /// observer it replaces is told nothing more. An observer outlives the ticker or is removed first.
    void SetObserver(TickerObserver* observer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// Also told when the window is minimised, and showEvent when it is restored.
    void hideEvent(QHideEvent* event) override;

private:
    /// Hands the timer thread the font, colours and pixel ratio it renders with.
    void RefreshStyle();

    std::unique_ptr<TickerEngine> engine_;
};

} // namespace ticker
