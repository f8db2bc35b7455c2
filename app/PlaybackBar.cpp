#include "app/PlaybackBar.h"

#include "searchui/FindRequest.h"
#include "widgets/Handler.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <utility>

namespace app {

namespace {

// A slider of this many steps at most; at least a millisecond each.
constexpr std::int64_t kMostSteps = 1'000'000;

struct Speed {
    const char* caption;
    double speed;
};

constexpr Speed kSpeeds[] = {
    {QT_TRANSLATE_NOOP("app::PlaybackBar", "0.25x"), 0.25},
    {QT_TRANSLATE_NOOP("app::PlaybackBar", "0.5x"), 0.5},
    {QT_TRANSLATE_NOOP("app::PlaybackBar", "1x"), 1},
    {QT_TRANSLATE_NOOP("app::PlaybackBar", "2x"), 2},
    {QT_TRANSLATE_NOOP("app::PlaybackBar", "4x"), 4},
    {QT_TRANSLATE_NOOP("app::PlaybackBar", "10x"), 10},
    {QT_TRANSLATE_NOOP("app::PlaybackBar", "100x"), 100},
    {QT_TRANSLATE_NOOP("app::PlaybackBar", "As fast as possible"), 0},
};

} // namespace

PlaybackBar::PlaybackBar(QWidget* parent)
    : QWidget(parent), play_(new QPushButton(tr("Pause"), this)), step_(new QPushButton(tr("&Next"), this)),
      speedLabel_(new QLabel(tr("Sp&eed:"), this)), speed_(new QComboBox(this)),
      position_(new QSlider(Qt::Horizontal, this)), timeLabel_(new QLabel(tr("&Time:"), this)),
      time_(new QLineEdit(this)), close_(new QPushButton(tr("&Close"), this))
{
    setObjectName(QStringLiteral("playbackBar"));
    play_->setObjectName(QStringLiteral("playbackPlay"));
    step_->setObjectName(QStringLiteral("playbackStep"));
    speed_->setObjectName(QStringLiteral("playbackSpeed"));
    position_->setObjectName(QStringLiteral("playbackPosition"));
    time_->setObjectName(QStringLiteral("playbackTime"));
    close_->setObjectName(QStringLiteral("playbackClose"));

    setAccessibleName(tr("Playback"));
    setAccessibleDescription(tr("The controls of the recording being played"));
    play_->setToolTip(tr("Play or pause the recording (Ctrl+P)"));
    play_->setAccessibleDescription(play_->toolTip());
    step_->setToolTip(tr("Show the next datagram, and pause"));
    step_->setAccessibleDescription(step_->toolTip());
    speed_->setAccessibleName(tr("Speed"));
    speed_->setAccessibleDescription(tr("Recorded time per time shown"));
    position_->setAccessibleName(tr("Position"));
    position_->setAccessibleDescription(tr("Where in the recording's time to play from"));
    time_->setAccessibleName(tr("Time"));
    time_->setAccessibleDescription(
        tr("The time played, in local time; type one and press Enter to go there"));
    close_->setToolTip(tr("Stop playing and close the recording"));
    close_->setAccessibleDescription(close_->toolTip());
    speedLabel_->setBuddy(speed_);
    timeLabel_->setBuddy(time_);

    for (const Speed& speed : kSpeeds)
        speed_->addItem(tr(speed.caption), speed.speed);
    speed_->setCurrentIndex(speed_->findData(1.0));
    position_->setFocusPolicy(Qt::StrongFocus);
    // Room for "2026-12-15 16:00:01.123".
    time_->setMinimumWidth(
        time_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00.000  ")));
    for (QPushButton* button : {play_, step_, close_})
        button->setAutoDefault(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(6);
    row->addWidget(play_);
    row->addWidget(step_);
    row->addWidget(speedLabel_);
    row->addWidget(speed_);
    row->addWidget(position_, 1);
    row->addWidget(timeLabel_);
    row->addWidget(time_);
    row->addWidget(close_);

    using widgets::ConnectHandler;
    ConnectHandler(play_, &QPushButton::clicked, this, &PlaybackBar::playPauseChosen);
    ConnectHandler(step_, &QPushButton::clicked, this, &PlaybackBar::stepChosen);
    ConnectHandler(close_, &QPushButton::clicked, this, &PlaybackBar::closeChosen);
    ConnectHandler(speed_, &QComboBox::activated, this,
                   [this](int index) { emit speedChosen(speed_->itemData(index).toDouble()); });
    ConnectHandler(position_, &QSlider::valueChanged, this, &PlaybackBar::SliderMoved);
    ConnectHandler(position_, &QSlider::sliderReleased, this,
                   [this] { emit seekChosen(TimeAt(position_->value())); });
    ConnectHandler(time_, &QLineEdit::returnPressed, this, &PlaybackBar::TimeEntered);
}

QList<QWidget*> PlaybackBar::Controls() const
{
    return {play_, step_, speed_, position_, time_, close_};
}

void PlaybackBar::Show(const playback::PlaybackState& state)
{
    const playback::PlaybackState before = std::exchange(shown_, state);
    play_->setText(state.playing ? tr("Pause") : tr("Play"));
    if (state.speed != before.speed || speed_->itemData(speed_->currentIndex()).toDouble() != state.speed) {
        const int index = speed_->findData(state.speed);
        if (index >= 0)
            speed_->setCurrentIndex(index);
    }
    if (state.fromUtc && state.toUtc && (state.fromUtc != before.fromUtc || state.toUtc != before.toUtc)) {
        const std::int64_t span = std::max<std::int64_t>(0, *state.toUtc - *state.fromUtc);
        stepMicros_ = std::max<std::int64_t>(1000, (span + kMostSteps - 1) / kMostSteps);
        const QSignalBlocker quiet(position_);
        position_->setRange(0, int(span / stepMicros_));
        position_->setPageStep(std::max(1, position_->maximum() / 20));
    }
    position_->setEnabled(state.fromUtc && state.toUtc);
    if (state.atUtc && !position_->isSliderDown()) {
        const QSignalBlocker quiet(position_);
        position_->setValue(int((*state.atUtc - state.fromUtc.value_or(*state.atUtc)) / stepMicros_));
    }
    if (state.atUtc && !time_->isModified())
        ShowTime(*state.atUtc);
}

void PlaybackBar::SliderMoved(int value)
{
    // Dragged, the field shows where the slider stands, and the seek comes at the release.
    ShowTime(TimeAt(value));
    if (!position_->isSliderDown())
        emit seekChosen(TimeAt(value));
}

void PlaybackBar::TimeEntered()
{
    const QString typed = time_->text();
    const std::optional<std::int64_t> time = searchui::ParseLocalTime(typed);
    // Typed or not, the field shows the playback's time from here on.
    time_->setModified(false);
    if (!time) {
        if (shown_.atUtc)
            ShowTime(*shown_.atUtc);
        emit timeRefused(typed);
        return;
    }
    emit seekChosen(*time);
}

std::int64_t PlaybackBar::TimeAt(int value) const
{
    return shown_.fromUtc.value_or(0) + std::int64_t(value) * stepMicros_;
}

void PlaybackBar::ShowTime(std::int64_t utcMicros)
{
    const QString text = searchui::LocalDateTimeText(utcMicros);
    if (text != time_->text())
        time_->setText(text);
    time_->setModified(false);
}

} // namespace app
