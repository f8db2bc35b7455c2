#pragma once

// The permanent section at the right of the status bar: the latest notice (recording trouble, settings
// passed over; cut to fit, whole on hover and, with the recent ones, on a click); the silence alert while
// it stands ("No datagram for 30 s"); what is followed, while following; and, from the first Start or
// follow on, the counters: datagrams received, the current rate and the datagrams the system dropped.
// Empty and hidden until it has something to say, so the status bar looks as designed until then.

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

    /// Shows what is followed; an empty text hides it.
    void ShowFollowing(const QString& text, const QString& details = {});
    QString Following() const;
    /// Shows the silence alert; an empty text hides it.
    void ShowSilence(const QString& text);
    QString Silence() const;

    /// Shows the counters from now on: datagrams received, received in the latest second, dropped.
    void ShowCounters(std::uint64_t received, std::uint64_t perSecond, std::uint64_t dropped);
    QString Counters() const;

private:
    /// Shows or hides `label` for `text`, and the section for what it shows.
    void ShowLabel(QLabel* label, const QString& text);

    NoticeLabel* notice_;
    QLabel* silence_;
    QLabel* following_;
    QLabel* counters_;
};

} // namespace app
