#pragma once

// The permanent section at the right of the status bar: the latest notice (recording trouble, settings
// passed over; cut to fit, whole on hover and, with the recent ones, on a click) and, while listening, the
// live counters: datagrams received, the current rate and the datagrams the kernel dropped for the socket.
// Empty and hidden until it has something to say, so the status bar looks as designed until then.

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;

namespace app {

class NoticeLabel;

class StatusSection : public QWidget {
    Q_OBJECT

public:
    explicit StatusSection(QWidget* parent = nullptr);

    /// Shows `text` until the next notice.
    void ShowNotice(const QString& text);
    QString Notice() const;

    /// Starts counting afresh; `drops` tells the kernel's count for the socket.
    void StartCounting(std::function<std::uint64_t()> drops);
    void StopCounting();
    /// One datagram received. Cheap: the counters are shown once a second.
    void Count() { ++received_; }
    QString Counters() const;

private:
    void ShowCounters();

    NoticeLabel* notice_;
    QLabel* counters_;
    QTimer tick_;
    std::function<std::uint64_t()> drops_;
    std::uint64_t received_ = 0;
    std::uint64_t receivedAtTick_ = 0;
};

} // namespace app
