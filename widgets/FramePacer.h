#pragma once

// Paces the drawing of views that the program changes faster than anyone can watch: after a change,
// tick comes at the next frame of a steady cadence, so a stream of changes is drawn at the frame rate
// and no faster, and a late frame does not push the ones after it back. Every pacer's frames fall on the
// same grid of the monotonic clock, so views changed together are drawn together, in one pass.

#include <QObject>
#include <QTimer>

namespace widgets {

class FramePacer : public QObject {
    Q_OBJECT

public:
    /// Milliseconds between frames: 22 a second.
    static constexpr int FrameMilliseconds = 45;

    explicit FramePacer(QObject* parent = nullptr);

    /// Something changed: tick comes at the next frame, once however often this is called before it.
    void Request();

signals:
    void tick();

private:
    QTimer timer_;
    qint64 due_ = 0; // milliseconds of the monotonic clock
};

} // namespace widgets
