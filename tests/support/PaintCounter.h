#pragma once

// Counts the paint events a widget receives, from outside it: an event filter that lets every event
// through.

#include <QObject>

class QWidget;

namespace load {

class PaintCounter : public QObject {
public:
    /// Counts from now on until either the counter or the widget is gone. For a scroll area, give it the
    /// viewport: that is what receives the paint events.
    explicit PaintCounter(QWidget& widget);

    long long Count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    long long count_ = 0;
};

} // namespace load
