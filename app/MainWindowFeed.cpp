// The window and the feed behind it: the controls' events to the commands, the session's signals to the
// views, in the order the session emits them for each datagram: the bulletin (beep, ticker, history and
// its watch), the echo, the log entry (and its watch).

#include "app/MainWindow.h"

#include "app/FeedSession.h"
#include "app/RecorderOffer.h"
#include "app/StatusSection.h"
#include "cmdline/ListenAddress.h"
#include "console/ConsoleView.h"
#include "console/HistoryDocument.h"
#include "console/TrafficLogDocument.h"
#include "feed/WinsockErrors.h"
#include "ticker/Ticker.h"
#include "watch/WatchDesk.h"
#include "watch/Watcher.h"
#include "widgets/DesignLayout.h"
#include "widgets/FeedText.h"
#include "widgets/Handler.h"
#include "widgets/Mnemonics.h"
#include "widgets/Panel.h"
#include "widgets/SplitterHandle.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <utility>

namespace app {

void MainWindow::WireControls()
{
    using widgets::ConnectHandler;
    ConnectHandler(portEdit_, &QLineEdit::textChanged, this, &MainWindow::PortTextChanged);
    ConnectHandler(startButton_, &QPushButton::clicked, this, &MainWindow::StartListen);
    ConnectHandler(stopButton_, &QPushButton::clicked, this, &MainWindow::StopListen);
    ConnectHandler(lfBox_, &QCheckBox::clicked, this, &MainWindow::LogOptionClicked);
    ConnectHandler(pauseBox_, &QCheckBox::clicked, this, &MainWindow::LogOptionClicked);

    auto* bottom = static_cast<widgets::DesignLayout*>(bottomPanel_->layout());
    ConnectHandler(splitter_, &widgets::SplitterHandle::moved, this, [this, bottom](int width) {
        bottom->SetAlignedWidth(history_, width);
        remembered_.historyWidth = width;
        Remember();
    });

    new widgets::Mnemonics(this, {startButton_, stopButton_, lfBox_, pauseBox_});
}

void MainWindow::WireSession()
{
    FeedSession* session = session_.get();
    session->SetExceptionHandler(
        [this](const std::exception& error) { widgets::ShowException(error, this); });
    // Toggled rather than clicked, so a box set by the program counts as one set by the operator.
    session->SetKeepLineFeedPairs(lfBox_->isChecked());
    session->SetPaused(pauseBox_->isChecked());
    // The session is no widget: what escapes its handlers is shown over the window.
    using widgets::ConnectHandler;
    ConnectHandler(lfBox_, &QCheckBox::toggled, session, &FeedSession::SetKeepLineFeedPairs, this);
    ConnectHandler(pauseBox_, &QCheckBox::toggled, session, &FeedSession::SetPaused, this);
    session->SetRecording(recordAction_->isChecked());
    session->SetRecordingCap(remembered_.recordingCap);
    ConnectHandler(recordAction_, &QAction::toggled, session, &FeedSession::SetRecording, this);

    connect(session, &FeedSession::bulletinArrived, this, &MainWindow::ShowBulletin);
    connect(session, &FeedSession::echoChanged, this, &MainWindow::Echo);
    connect(session, &FeedSession::logEntryArrived, this, &MainWindow::AddToLog);
    connect(session, &FeedSession::logEntryBegun, this,
            [this](int entry, const std::string& text, std::int64_t arrivalMicros) {
                const console::EntryLines lines =
                    trafficLogText_->AppendToComplete(entry, text, arrivalMicros);
                watch_->Matches().LogEntryAdded(text, lines);
                AnnounceLogEntry(text);
            });
    connect(session, &FeedSession::logEntryCompleted, trafficLogText_,
            &console::TrafficLogDocument::Complete);
    connect(session, &FeedSession::statusTextChanged, this, &MainWindow::SetStatusText);
    connect(session, &FeedSession::countersChanged, statusSection_, &StatusSection::ShowCounters);
    connect(session, &FeedSession::noticeRaised, statusSection_, &StatusSection::ShowNotice);
    WireFollow();
    WirePlayback();
}

void MainWindow::PortTextChanged()
{
    startButton_->setEnabled(!portEdit_->text().isEmpty());
}

void MainWindow::StartListen()
{
    const udp::OpenResult opened = session_->Start(widgets::EncodeWindows1252(portEdit_->text()),
                                                   cmdline::BindAddress(bind_), cmdline::Groups(groups_));
    if (opened.outcome == udp::OpenResult::Outcome::PortNotANumber)
        widgets::ShowError(opened.message, this);
    // Perhaps a recorder holds the port: then what it records can be followed instead.
    if (opened.outcome == udp::OpenResult::Outcome::Failed && opened.error == feed::WsaEAddrInUse &&
        !session_->Following())
        recorderOffer_->Ask(opened.port);
    if (opened.outcome != udp::OpenResult::Outcome::Listening)
        return;
    hiddenEdit_->clear();
    portEdit_->setEnabled(false);
    startButton_->setEnabled(false);
    stopButton_->setEnabled(true);
}

void MainWindow::StopListen()
{
    ShowIdleControls();
    // Whatever the close comes to: the status line ends empty.
    session_->Stop();
}

void MainWindow::ShowIdleControls()
{
    portEdit_->setEnabled(true);
    startButton_->setEnabled(true);
    stopButton_->setEnabled(false);
    hiddenEdit_->clear();
}

void MainWindow::LogOptionClicked()
{
    hiddenEdit_->setLineWrapMode(lfBox_->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void MainWindow::ShowBulletin(const std::string& bulletin, std::int64_t arrivalMicros)
{
    beep_();
    ticker_->SetText(widgets::DecodeWindows1252(bulletin));
    // The bulletin's own line break, then the one that ends its line: one empty line between entries.
    const std::string entry = bulletin + "\r\n\r\n";
    const console::EntryLines lines = historyText_->InsertAtTop(entry, arrivalMicros);
    watch_->Matches().BulletinAdded(entry, lines);
    AnnounceBulletin(bulletin);
}

void MainWindow::Echo(const std::string& datagram)
{
    pendingEcho_.assign(datagram);
    echoPending_ = true;
    frame_.Request();
}

void MainWindow::PresentFrame()
{
    // Only the last echo of a frame could ever be seen, and a box that shows it already needs no new
    // layout or paint.
    if (!std::exchange(echoPending_, false))
        return;
    const QString echo = widgets::ForSingleLineView(pendingEcho_);
    if (echo != echoEdit_->text())
        echoEdit_->setText(echo);
}

void MainWindow::AddToLog(const std::string& text, std::int64_t arrivalMicros)
{
    const console::EntryLines lines = trafficLogText_->Append(text, arrivalMicros);
    watch_->Matches().LogEntryAdded(text, lines);
    AnnounceLogEntry(text);
}

void MainWindow::SetStatusText(const std::string& text)
{
    const QString message = widgets::ForSingleLineView(text);
    if (message == statusBar_->currentMessage())
        return;
    statusBar_->showMessage(message);
    // The message is the status bar's accessible name, and Qt does not announce its change.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(statusBar_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString MainWindow::StatusText() const
{
    return statusBar_->currentMessage();
}

} // namespace app
