#pragma once

// The ticker's timer thread and the state its steps share with the changes made on the UI thread. Each
// method that reads or writes that state takes the lock itself; a step that finds it taken is skipped.

#include "ticker/MarqueeMotion.h"
#include "ticker/ShapedText.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSocketNotifier>
#include <QString>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ticker {

class TickerObserver;
struct TickerSnapshot;

class TickerEngine {
public:
    /// Repaints `owner` where the steps have moved the text.
    explicit TickerEngine(QWidget& owner);
    ~TickerEngine();
    TickerEngine(const TickerEngine&) = delete;
    TickerEngine& operator=(const TickerEngine&) = delete;

    // The text and how it moves. Each waits at most for a step in progress.
    QString Text() const;
    /// Stores `text` for the next step or paint to measure; returns the text it replaces, or nothing when
    /// the two are equal and nothing changed.
    std::optional<QString> SetText(const QString& text);
    void SetStep(unsigned char pixels);
    void SetLoopSpacing(int percent);
    void SetTickerSize(int width, int height);
    /// Renders anew with `style` from the next step or paint on.
    void SetStyle(TextStyle style);
    /// Milliseconds between two steps, from the next one on; 0 is taken as 1.
    void SetInterval(unsigned milliseconds);

    /// What a paint draws: the stretch of the text rendered so far, and where it goes.
    struct Picture {
        QImage image;
        QPoint at;
    };
    /// The picture at `pixelRatio`, rendered now if the timer thread does not run to render it; UI
    /// thread only.
    Picture PictureToPaint(qreal pixelRatio);

    // The timer thread runs while the ticker is active, not paused and shown. UI thread only; each setter
    // returns whether it started or stopped the thread.
    bool Active() const { return active_; }
    bool SetActive(bool active);
    bool Paused() const { return paused_; }
    bool SetPaused(bool paused);
    /// Shown on screen: neither hidden nor in a minimised window.
    bool SetShown(bool shown);
    bool Running() const { return thread_.joinable(); }

    TickerSnapshot Snapshot() const;
    void SetObserver(TickerObserver* observer);

private:
    /// Starts or stops the timer thread as the state asks; returns whether it did either.
    bool FollowState();
    /// Starts the timer thread, at the right edge unless a pause or a hiding held the motion.
    void Start();
    /// Stops the timer thread and waits for it.
    void Stop();
    void Run();
    void Step();

    // With mutex_ held.
    /// Measures and renders the text anew.
    void LayOutLocked();
    /// Renders the stretch of the text now inside the ticker, unless it is drawn already.
    void EnsurePictureLocked();
    QRect ItemRectLocked() const;
    void RequestRepaintLocked(QRect area);

    void AnswerDoorbell();
    /// Repaints what the steps have moved since the last call; UI thread only.
    void FlushRepaint();
    void Tell(void (TickerObserver::*event)());

    QWidget& owner_;

    mutable std::mutex mutex_;
    // guarded by mutex_:
    MarqueeMotion motion_;
    QString text_;
    bool dirty_ = true;
    TextStyle style_;
    std::unique_ptr<ShapedText> shaped_;
    // The stretch of the text drawn so far: its columns from pictureLeft_ on.
    QImage picture_;
    int pictureLeft_ = 0;
    int pictureWidth_ = 0;
    QRect pendingRepaint_;
    bool repaintPosted_ = false;

    std::atomic<unsigned> interval_;

    // UI thread only.
    bool active_ = true;
    bool shown_ = false;
    bool paused_ = false;
    // The next start goes on from where a pause or a hiding stopped the motion.
    bool resumeWhereStopped_ = false;

    // Null unless a test or benchmark observes the ticker, so a step then pays one load for it. The
    // observer is told with observerMutex_ held, which a replacement waits for.
    std::atomic<TickerObserver*> observer_{nullptr};
    std::mutex observerMutex_;

    std::mutex controlMutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false; // guarded by controlMutex_
    std::thread thread_;

    // The timer thread asks for a repaint by ringing this doorbell, which the UI thread's notifier
    // answers, rather than by posting to Qt: it then hands nothing to Qt across threads, and the hand-over
    // is one that ThreadSanitizer can follow. -1 when none could be made; requests are posted then.
    int doorbell_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace ticker
