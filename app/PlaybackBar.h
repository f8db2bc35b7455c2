#pragma once

// The controls of a recording being played, in a bar of their own that the window shows only while one
// plays: play or pause, the next datagram, the speed, the place by time (a slider and a time field, in
// local time), and close. Each is reached by Tab and named for a screen reader by its caption.

#include "playback/PlaybackState.h"

#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace app {

class PlaybackBar : public QWidget {
    Q_OBJECT

public:
    explicit PlaybackBar(QWidget* parent = nullptr);

    /// Shows where the playback stands; a time being typed is left alone until Enter.
    void Show(const playback::PlaybackState& state);
    /// The controls in their Tab order.
    QList<QWidget*> Controls() const;

signals:
    /// Play or pause, whichever the playback is not doing.
    void playPauseChosen();
    void stepChosen();
    /// Recorded time per time shown; 0: as fast as the window can take.
    void speedChosen(double speed);
    void seekChosen(std::int64_t utcMicros);
    /// The time typed is no time; the field shows the playback's again.
    void timeRefused(const QString& typed);
    void closeChosen();

private:
    void SliderMoved(int value);
    void TimeEntered();
    std::int64_t TimeAt(int value) const;
    void ShowTime(std::int64_t utcMicros);

    QPushButton* play_;
    QPushButton* step_;
    QLabel* speedLabel_;
    QComboBox* speed_;
    QSlider* position_;
    QLabel* timeLabel_;
    QLineEdit* time_;
    QPushButton* close_;

    playback::PlaybackState shown_;
    /// The slider's steps: microseconds from the start per step.
    std::int64_t stepMicros_ = 1000;
};

} // namespace app
