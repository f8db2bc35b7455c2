// Playing a recording in place of listening: Open Recording and its keys, the bar of controls shown while
// one plays, and what the permanent section of the status bar says of it.

#include "app/MainWindow.h"

#include "app/FeedSession.h"
#include "app/PlaybackBar.h"
#include "app/StatusSection.h"
#include "console/ConsoleView.h"
#include "playback/Player.h"
#include "searchui/FindRequest.h"
#include "widgets/Handler.h"

#include <QAction>
#include <QFileDialog>
#include <QTimer>

namespace app {

namespace {

// The bar and the section change at most this often, so a fast playback does not flood the window,
// nor a screen reader with the section's every change.
constexpr int kPlaybackShownEveryMs = 250;

} // namespace

void MainWindow::CreatePlaybackActions()
{
    using widgets::ConnectHandler;
    openAction_ = new QAction(tr("&Open Recording..."), this);
    openAction_->setObjectName(QStringLiteral("openRecording"));
    openAction_->setShortcuts(QKeySequence::Open);
    openAction_->setShortcutContext(Qt::WindowShortcut);
    openAction_->setToolTip(tr("Play recorded datagrams in the window, instead of listening"));
    ConnectHandler(openAction_, &QAction::triggered, this, &MainWindow::ChooseRecording);
    addAction(openAction_);

    playAction_ = new QAction(tr("Play or Pause"), this);
    playAction_->setObjectName(QStringLiteral("playPause"));
    playAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    playAction_->setShortcutContext(Qt::WindowShortcut);
    playAction_->setEnabled(false);
    ConnectHandler(playAction_, &QAction::triggered, this, &MainWindow::PlayOrPause);
    addAction(playAction_);
}

void MainWindow::WirePlayback()
{
    using widgets::ConnectHandler;
    FeedSession* session = session_.get();
    connect(session, &FeedSession::playingChanged, this, &MainWindow::ShowPlaying);
    connect(session, &FeedSession::playbackChanged, this, &MainWindow::ShowPlayback);
    playbackPace_ = new QTimer(this);
    playbackPace_->setSingleShot(true);
    playbackPace_->setInterval(kPlaybackShownEveryMs);
    connect(playbackPace_, &QTimer::timeout, this, [this] {
        if (playbackDue_)
            PresentPlayback();
    });

    ConnectHandler(playbackBar_, &PlaybackBar::playPauseChosen, this, &MainWindow::PlayOrPause);
    ConnectHandler(playbackBar_, &PlaybackBar::stepChosen, this,
                   [this] { CommandPlayback([](playback::Player& player) { player.Step(); }); });
    ConnectHandler(playbackBar_, &PlaybackBar::speedChosen, this, [this](double speed) {
        CommandPlayback([speed](playback::Player& player) { player.SetSpeed(speed); });
    });
    ConnectHandler(playbackBar_, &PlaybackBar::seekChosen, this, [this](std::int64_t utcMicros) {
        CommandPlayback([utcMicros](playback::Player& player) { player.Seek(utcMicros); });
    });
    ConnectHandler(playbackBar_, &PlaybackBar::timeRefused, this, [this](const QString& typed) {
        statusSection_->ShowNotice(
            tr("'%1' is no time (write it as 2026-12-15 16:00, a date or a time)").arg(typed));
    });
    ConnectHandler(playbackBar_, &PlaybackBar::closeChosen, session, &FeedSession::StopPlaying, this);
}

void MainWindow::ChooseRecording()
{
    QFileDialog dialog(this, tr("Open Recording"), RecordingFolder(),
                       tr("Recordings (*.feed);;All files (*)"));
    dialog.setObjectName(QStringLiteral("openRecordingDialog"));
    // Several at once play in time order as one, as a folder's do.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    playback::PlaybackRequest request;
    for (const QString& file : dialog.selectedFiles())
        request.paths.push_back(file.toStdString());
    OpenRecording(std::move(request));
}

void MainWindow::OpenRecording(playback::PlaybackRequest request)
{
    // One feed at a time: the window that listens stops, as Stop Listen stops it.
    if (session_->Listener().State() == udp::ListenerState::Listening)
        ShowIdleControls();
    session_->Play(std::move(request));
}

void MainWindow::PlayOrPause()
{
    // By what the playback does now, which what the bar shows may lag behind.
    CommandPlayback([](playback::Player& player) {
        if (player.State().playing)
            player.Pause();
        else
            player.Play();
    });
}

void MainWindow::CommandPlayback(const std::function<void(playback::Player&)>& command)
{
    playback::Player* player = session_->Playback();
    if (!player)
        return;
    command(*player);
    playbackState_ = player->State();
    PresentPlayback();
}

void MainWindow::ShowPlaying(bool playing)
{
    playAction_->setEnabled(playing);
    playbackPace_->stop();
    playbackDue_ = false;
    if (!playing) {
        // The focus stays in the window when the bar it was in goes.
        if (playbackBar_->isAncestorOf(focusWidget()))
            trafficLog_->setFocus(Qt::OtherFocusReason);
        playbackBar_->hide();
        statusSection_->ShowFollowing(QString());
        return;
    }
    playbackBar_->show();
    statusSection_->ShowFollowing(tr("Opening the recording"));
}

void MainWindow::ShowPlayback(const playback::PlaybackState& state)
{
    playbackState_ = state;
    if (playbackPace_->isActive())
        playbackDue_ = true;
    else
        PresentPlayback();
}

void MainWindow::PresentPlayback()
{
    playbackDue_ = false;
    if (!session_->Playing())
        return;
    playbackPace_->start();
    const playback::PlaybackState& state = playbackState_;
    playbackBar_->Show(state);
    const QString file = QString::fromStdString(state.file);
    if (file.isEmpty()) {
        // Why is in the notice the player gave.
        if (state.ended)
            statusSection_->ShowFollowing(tr("Nothing to play"));
        return;
    }
    const QString at = state.atUtc ? searchui::LocalDateTimeText(*state.atUtc) : QString();
    QString text;
    if (state.ended)
        text = tr("Played %1 to the end, at %2").arg(file, at);
    else if (state.playing)
        text = tr("Playing %1 at %2").arg(file, at);
    else
        text = tr("Paused in %1 at %2").arg(file, at);
    statusSection_->ShowFollowing(text, file);
}

} // namespace app
