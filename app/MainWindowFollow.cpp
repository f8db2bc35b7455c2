// Following the recordings a recorder writes, in place of listening, and the silence alert: the actions
// of the context menus, the offer to follow a recorder that holds the port, and what the permanent
// section of the status bar, the desktop and a screen reader are told.

#include "app/MainWindow.h"

#include "app/FeedSession.h"
#include "app/RecorderOffer.h"
#include "app/SilenceDialog.h"
#include "app/StatusSection.h"
#include "console/TrafficLogDocument.h"
#include "watch/DesktopNotifier.h"
#include "watch/WatchDesk.h"
#include "widgets/Announcer.h"
#include "widgets/Handler.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace app {

void MainWindow::CreateFollowActions()
{
    using widgets::ConnectHandler;
    followAction_ = new QAction(tr("&Follow Recordings"), this);
    followAction_->setObjectName(QStringLiteral("followRecordings"));
    followAction_->setCheckable(true);
    followAction_->setToolTip(
        tr("Show the feed a recorder writes into %1 as it is written, instead of listening")
            .arg(RecordingFolder()));
    ConnectHandler(followAction_, &QAction::triggered, this, &MainWindow::FollowChosen);

    silenceAction_ = new QAction(tr("Silence &Alert..."), this);
    silenceAction_->setObjectName(QStringLiteral("silenceAlert"));
    ConnectHandler(silenceAction_, &QAction::triggered, this, &MainWindow::ChooseSilenceAlert);

    recorderOffer_ = new RecorderOffer(this);
    ConnectHandler(recorderOffer_, &RecorderOffer::followChosen, this, [this] {
        if (!session_->Following())
            followAction_->trigger();
    });
}

void MainWindow::WireFollow()
{
    FeedSession* session = session_.get();
    connect(session, &FeedSession::followingChanged, this, &MainWindow::ShowFollowing);
    connect(session, &FeedSession::followedFileChanged, this, &MainWindow::ShowFollowedFile);
    connect(session, &FeedSession::followTrouble, this,
            [this](const std::string& text) { statusSection_->ShowNotice(QString::fromStdString(text)); });
    connect(session, &FeedSession::recordingNoteArrived, this, &MainWindow::AddRecordingNote);

    SilenceWatch& silence = session->Silence();
    connect(&silence, &SilenceWatch::silenceBegan, this, &MainWindow::ShowSilenceBegan);
    connect(&silence, &SilenceWatch::silenceLasts, this, &MainWindow::ShowSilenceLasts);
    connect(&silence, &SilenceWatch::feedResumed, this, &MainWindow::ShowFeedResumed);
    connect(&silence, &SilenceWatch::silenceCleared, statusSection_,
            [this] { statusSection_->ShowSilence(QString()); });
}

void MainWindow::FollowChosen(bool on)
{
    if (!on) {
        session_->StopFollowing();
        return;
    }
    // One feed at a time: the window that listens stops, as Stop Listen stops it.
    if (session_->Listener().State() == udp::ListenerState::Listening)
        ShowIdleControls();
    session_->Follow(RecordingFolder().toStdString());
}

void MainWindow::ShowFollowing(bool following)
{
    followAction_->setChecked(following);
    followedFile_.clear();
    statusSection_->ShowFollowing(following ? tr("Following recordings") : QString());
}

void MainWindow::ShowFollowedFile(const std::string& file)
{
    // A played file is told with where it plays.
    if (session_->Playing())
        return;
    followedFile_ = QString::fromStdString(file);
    if (file.empty()) {
        statusSection_->ShowFollowing(
            tr("Following: no recording is being written"),
            tr("The next recording written in %1 is followed").arg(RecordingFolder()));
        return;
    }
    statusSection_->ShowFollowing(tr("Following %1").arg(followedFile_),
                                  RecordingFolder() + u'/' + followedFile_);
}

void MainWindow::AddRecordingNote(const std::string& note, std::int64_t arrivalMicros)
{
    // The recording's own word, in the log where it falls: the log grows only while it is not paused.
    if (!pauseBox_->isChecked())
        trafficLogText_->Append("# " + note, arrivalMicros);
}

void MainWindow::ChooseSilenceAlert()
{
    SilenceDialog dialog(session_->Silence().AlertAfter(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    remembered_.silence = dialog.AlertAfter();
    session_->SetSilenceAlert(dialog.AlertAfter());
    Remember();
}

void MainWindow::ShowSilenceBegan(std::int64_t seconds)
{
    ShowSilenceLasts(seconds);
    const QString alert = tr("No datagram for %1 s").arg(seconds);
    watch_->Notifier().Notify(tr("No datagrams"), tr("%1 while %2.").arg(alert, FeedSource()));
    announcer_->AnnounceAtOnce(alert);
}

void MainWindow::ShowSilenceLasts(std::int64_t seconds)
{
    statusSection_->ShowSilence(tr("No datagram for %1 s").arg(seconds));
}

void MainWindow::ShowFeedResumed(std::int64_t seconds)
{
    statusSection_->ShowSilence(QString());
    const QString back = tr("Datagrams again after %1 s without one").arg(seconds);
    statusSection_->ShowNotice(back + u'.');
    watch_->Notifier().Notify(tr("Datagrams again"), tr("%1 while %2.").arg(back, FeedSource()));
    announcer_->AnnounceAtOnce(back);
}

QString MainWindow::FeedSource() const
{
    if (session_->Following())
        return followedFile_.isEmpty() ? tr("following the recordings")
                                       : tr("following %1").arg(followedFile_);
    return tr("listening on port %1").arg(portEdit_->text());
}

} // namespace app
