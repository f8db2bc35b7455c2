#pragma once

// The ticker's timer thread and the state its steps share with the changes made on the UI thread.
// Every field under "guarded" is read and written only with `mutex` held.

#include "ticker/MarqueeMotion.h"
#include "ticker/ShapedText.h"

#include <QImage>
#include <QRect>
#include <QSocketNotifier>
#include <QString>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace ticker {

class TickerObserver;

class TickerEngine {
public:
    /// Repaints `owner` where the steps have moved the text.
    explicit TickerEngine(QWidget& owner);
    ~TickerEngine();
    TickerEngine(const TickerEngine&) = delete;
    TickerEngine& operator=(const TickerEngine&) = delete;

    /// Starts the timer thread, at the right edge unless a pause or a hiding held the motion; UI thread
    /// only.
    void Start();
    /// Stops the timer thread and waits for it; UI thread only.
    void Stop();
    bool Running() const { return thread_.joinable(); }

    /// Measures and renders the text anew.
    void LayOutLocked();
    /// Renders the stretch of the text now inside the ticker, unless it is drawn already.
    void EnsurePictureLocked();

    void SetObserver(TickerObserver* observer);

    mutable std::mutex mutex;
    // guarded:
    ticker::MarqueeMotion motion;
    QString text;
    bool dirty = true;
    TextStyle style;
    std::unique_ptr<ShapedText> shaped;
    // The stretch of the text drawn so far: its columns from pictureLeft on.
    QImage picture;
    int pictureLeft = 0;
    int pictureWidth = 0;
    QRect pendingRepaint;
    bool repaintPosted = false;
    bool active = true;

    // UI thread only.
    // Shown on screen: neither hidden nor in a minimised window.
    bool shown = false;
    bool paused = false;
    // The next start goes on from where a pause or a hiding stopped the motion.
    bool resumeWhereStopped = false;

    std::atomic<unsigned> interval;

private:
    void Run();
    void Step();
    QRect ItemRectLocked() const;
    void RequestRepaintLocked(QRect area);
    void AnswerDoorbell();
    /// Repaints what the steps have moved since the last call; UI thread only.
    void FlushRepaint();
    void Tell(void (TickerObserver::*event)());

    QWidget& owner_;

    // Null unless a test or benchmark observes the ticker, so a step then pays one load for it. The
    // observer is told with observerMutex held, which a replacement waits for.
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
