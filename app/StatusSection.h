#pragma once

// The permanent section at the right of the status bar: the latest notice (recording trouble, settings
// passed over; cut to fit, whole on hover and, with the recent ones, on a click) and, from the first Start
// on, the counters: datagrams received, the current rate and the datagrams the kernel dropped for the
// socket. Empty and hidden until it has something to say, so the status bar looks as designed until then.

#include <QWidget>

#include <cstdint>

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

    /// Shows the counters from now on: datagrams received, received in the latest second, dropped.
    void ShowCounters(std::uint64_t received, std::uint64_t perSecond, std::uint64_t dropped);
    QString Counters() const;

private:
    NoticeLabel* notice_;
    QLabel* counters_;
};

} // namespace app
