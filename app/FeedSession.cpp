#include "app/FeedSession.h"

#include "app/Settings.h"
#include "feed/FeedRecordLines.h"
#include "feed/WinsockErrors.h"
#include "follow/Follower.h"
#include "platform/inotify/InotifyWatch.h"
#include "playback/Player.h"
#include "recording/ClosingRecorders.h"
#include "recording/Recorder.h"
#include "recording/RecordingNotes.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace app {

namespace {

// Counters read once a second give the rate per second directly.
constexpr std::chrono::milliseconds kCountersTick(1000);
// Followed records taken in one go: a backlog is shown in pieces, with the window's events between them.
constexpr std::size_t kFollowedBatch = 2048;

constexpr const char* kHostNameLabel = "Local Host Name: ";
constexpr const char* kHostAddressLabel = "Local Host Address: ";

// A recording's thread stuck in a call that its disk never answers cannot be joined: the process ends
// around it. The kernel ends the thread with the process (once the call lets go, where the disk holds it
// inside the kernel); the file, without its closing note, is named unfinished by the next run.
// `lost`: what the wait leaves behind, said after the disk.
[[noreturn]] void LeaveRecordingsBehind(std::string_view lost)
{
    const std::string line =
        QCoreApplication::applicationName().toStdString() + ": the recordings' disk did not answer within " +
        std::to_string(FeedSession::RecordingExitPatience.count()) + " s" + std::string(lost) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

FeedSession::FeedSession(std::unique_ptr<udp::SocketApi> api, QObject* parent)
    : QObject(parent), listener_(std::make_unique<udp::UdpListener>(std::move(api))),
      hostLookup_(listener_->MakeHostLookup()), recordingDisk_(&recording::MakePosixDisk),
      closing_(std::make_unique<recording::ClosingRecorders>())
{
    // Asked at once, so the answer has the window's construction to come in before the report needs it.
    reportQuestion_ = hostLookup_->Ask(udp::HostQuery::NameAndAddress);
    connect(hostLookup_.get(), &udp::HostLookup::answered, this, &FeedSession::TakeLateAnswers);
    connect(listener_.get(), &udp::UdpListener::datagramRead, this, &FeedSession::Take);
    connect(listener_.get(), &udp::UdpListener::errorOccurred, this,
            [this](int, const std::string& message) { SetStatusText(message); });
    countersTick_.setInterval(kCountersTick);
    connect(&countersTick_, &QTimer::timeout, this, &FeedSession::EmitCounters);
}

FeedSession::~FeedSession()
{
    StopFollowing();
    StopPlaying();
    // While every member still stands: closing may report a failure, which is shown. The close takes the
    // socket's last count of drops, for the recording's end.
    listener_->Close();
    TakeKernelDrops();
    listener_.reset();
    StopRecording("the window was closed");
    const auto deadline = std::chrono::steady_clock::now() + RecordingExitPatience;
    if (!closing_->AwaitAll(deadline))
        LeaveRecordingsBehind("; what they still held is not kept");
    // A follower holds nothing to keep, but its thread, stuck in a call the disk never answers, can no
    // more be joined than a recording's.
    for (const std::unique_ptr<follow::Follower>& follower : stoppingFollowers_)
        if (!follower->AwaitStopped(deadline))
            LeaveRecordingsBehind(" while it was followed");
    for (const std::unique_ptr<playback::Player>& player : stoppingPlayers_)
        if (!player->AwaitStopped(deadline))
            LeaveRecordingsBehind(" while it was played");
}

void FeedSession::WriteStartupReport()
{
    const std::int64_t now = feed::NowUtcMicros();
    const udp::StartupInfo& info = listener_->Startup();
    emit logEntryArrived("WinSocket Version: " + info.version, now);
    emit logEntryArrived("Description: " + info.description, now);
    emit logEntryArrived("SystemStatus: " + info.systemStatus, now);
    emit logEntryArrived(std::string(), now);
    if (!hostLookup_->Answered(reportQuestion_)) {
        // The UI thread never waits for a resolver: the lines take their places now, the values when the
        // answer comes.
        emit logEntryBegun(HostNameEntry, kHostNameLabel, now);
        emit logEntryBegun(HostAddressEntry, kHostAddressLabel, now);
        emit logEntryArrived(std::string(), now);
        reportAwaitsHost_ = true;
        statusChangesAtReport_ = statusChanges_;
        return;
    }
    udp::LocalHost host;
    // Where the socket layer throws, the lines still take their places, without values.
    Guarded([this, &host] {
        host = hostLookup_->Answer(reportQuestion_);
        ReportHostErrors(host);
    });
    emit logEntryArrived(kHostNameLabel + host.name, now);
    emit logEntryArrived(kHostAddressLabel + host.address, now);
    emit logEntryArrived(std::string(), now);
}

udp::OpenResult FeedSession::Start(const std::string& port, std::optional<net::Address> bind,
                                   std::vector<net::Group> groups)
{
    const bool wasListening = listener_->State() == udp::ListenerState::Listening;
    listener_->SetBindAddress(bind);
    listener_->SetGroups(groups);
    udp::OpenResult result = listener_->Open(port);
    if (result.outcome == udp::OpenResult::Outcome::Failed)
        SetStatusText(result.message);
    if (result.outcome != udp::OpenResult::Outcome::Listening)
        return result;
    if (!wasListening)
        groups_ = std::move(groups);
    // They never mix: the feed the window now reads itself is the one it shows.
    StopFollowing();
    StopPlaying();
    ShowListening(port);
    received_ = receivedAtTick_ = 0;
    countersTick_.start();
    EmitCounters();
    silence_.Begin();
    if (recording_)
        StartRecording();
    return result;
}

void FeedSession::Stop()
{
    // While following or playing, the listener is closed already, and the counters are theirs.
    if (!follower_ && !player_)
        StopListening("Stop Listen");
    listeningQuestion_.reset();
    SetStatusText(std::string());
}

void FeedSession::StopListening(std::string_view why)
{
    // The close takes the socket's last count of drops: the last figures and the recording's end say it.
    listener_->Close();
    // The last figures stay in view; they just stop changing.
    EmitCounters();
    StopRecording(why);
    countersTick_.stop();
    silence_.End();
}

void FeedSession::LeaveListening(std::string_view why)
{
    if (listener_->State() != udp::ListenerState::Listening)
        return;
    StopListening(why);
    listeningQuestion_.reset();
    SetStatusText(std::string());
}

void FeedSession::Follow(const std::string& folder)
{
    if (follower_)
        return;
    StopPlaying();
    LeaveListening("Follow Recordings was chosen");
    follow::FollowerSettings settings;
    settings.folder = folder;
    settings.lookPeriod = followLookPeriod_;
    // The follower wakes this thread once for what it has ready; the rest is taken in batches.
    auto wake = [this] { QMetaObject::invokeMethod(this, &FeedSession::TakeFollowed, Qt::QueuedConnection); };
    ++followings_;
    follower_ =
        std::make_unique<follow::Follower>(std::move(settings), std::move(wake), inotify::MakeFolderWatch());
    received_ = receivedAtTick_ = 0;
    followedDrops_ = 0;
    countersTick_.start();
    EmitCounters();
    silence_.Begin();
    emit followingChanged(true);
}

void FeedSession::StopFollowing()
{
    if (!follower_)
        return;
    ++followings_;
    // The last figures stay in view; they just stop changing.
    EmitCounters();
    countersTick_.stop();
    // Its thread stops on its own, so the UI thread never waits for a disk call it may be in.
    follower_->Stop();
    stoppingFollowers_.push_back(std::move(follower_));
    ReleaseStoppedFollowers();
    silence_.End();
    emit followingChanged(false);
}

void FeedSession::Play(playback::PlaybackRequest request)
{
    StopPlaying();
    StopFollowing();
    LeaveListening("Open Recording was chosen");
    playback::PlayerSettings settings;
    settings.request = std::move(request);
    if (playbackOpen_)
        settings.open = playbackOpen_;
    if (playbackClock_)
        settings.clock = playbackClock_();
    // As the follower does: woken once for what is ready, the rest taken in batches.
    auto wake = [this] { QMetaObject::invokeMethod(this, &FeedSession::TakeFollowed, Qt::QueuedConnection); };
    ++followings_;
    player_ = std::make_unique<playback::Player>(std::move(settings), std::move(wake));
    received_ = receivedAtTick_ = 0;
    followedDrops_ = 0;
    countersTick_.start();
    EmitCounters();
    emit playingChanged(true);
    emit playbackChanged(player_->State());
}

void FeedSession::StopPlaying()
{
    if (!player_)
        return;
    ++followings_;
    EmitCounters();
    countersTick_.stop();
    // Its thread stops on its own, so the UI thread never waits for a disk call it may be in.
    player_->Stop();
    stoppingPlayers_.push_back(std::move(player_));
    ReleaseStoppedFollowers();
    emit playingChanged(false);
}

void FeedSession::SetPlaybackSeams(search::RecordingOpener open, PaceClockFactory clock)
{
    playbackOpen_ = std::move(open);
    playbackClock_ = std::move(clock);
}

void FeedSession::ReleaseStoppedFollowers()
{
    std::erase_if(stoppingFollowers_,
                  [](const std::unique_ptr<follow::Follower>& follower) { return follower->Stopped(); });
    std::erase_if(stoppingPlayers_,
                  [](const std::unique_ptr<playback::Player>& player) { return player->Stopped(); });
}

void FeedSession::SetSilenceAlert(std::chrono::seconds after)
{
    silence_.SetAlertAfter(after);
}

void FeedSession::SetRecording(bool on)
{
    recording_ = on;
    if (on && listener_->State() == udp::ListenerState::Listening)
        StartRecording();
    else if (!on)
        StopRecording("Record Datagrams was switched off");
}

void FeedSession::SetRecordingDisk(DiskFactory disk)
{
    recordingDisk_ = disk ? std::move(disk) : DiskFactory(&recording::MakePosixDisk);
}

std::size_t FeedSession::ClosingRecordings() const
{
    return closing_->Count();
}

void FeedSession::SetExceptionHandler(udp::UdpListener::ExceptionHandler handler)
{
    exceptionHandler_ = handler;
    listener_->SetExceptionHandler(std::move(handler));
}

void FeedSession::Take(const udp::Datagram& datagram)
{
    // What the status line said is over with the next read.
    SetStatusText(std::string());
    kernelDrops_ = datagram.kernelDrops;
    if (datagram.received) {
        ++received_;
        silence_.Heard();
        // Every datagram read is kept, whatever the gate, Pause or LF say.
        if (recorder_) {
            recorder_->NoteSystemDrops(datagram.kernelDrops);
            recorder_->Record(datagram.arrivalMicros, datagram.sender, datagram.bytes);
        }
    }
    Show(datagram.bytes, datagram.arrivalMicros);
}

void FeedSession::Show(const std::string& datagram, std::int64_t arrivalMicros)
{
    const feed::DatagramOutcome outcome = feed::HandleDatagram(datagram, options_);
    if (!outcome.bulletin.empty())
        emit bulletinArrived(outcome.bulletin, arrivalMicros);
    emit echoChanged(datagram);
    if (outcome.logEntry)
        emit logEntryArrived(*outcome.logEntry, arrivalMicros);
}

void FeedSession::TakeFollowed()
{
    if (!follower_ && !player_)
        return;
    // A handler may open a loop of its own, in which this runs again: each run has its own batch.
    std::vector<follow::FollowedRecord> batch = std::move(followedBatch_);
    batch.clear();
    const std::uint64_t following = followings_;
    const bool more =
        follower_ ? follower_->Take(batch, kFollowedBatch) : player_->Take(batch, kFollowedBatch);
    for (const follow::FollowedRecord& record : batch) {
        // A handler may have ended following, or begun it anew: the rest is not this follower's to show.
        if (followings_ != following)
            break;
        Guarded([this, &record] { TakeFollowedRecord(record); });
    }
    if (more && followings_ == following)
        QMetaObject::invokeMethod(this, &FeedSession::TakeFollowed, Qt::QueuedConnection);
    if (player_ && followings_ == following)
        emit playbackChanged(player_->State());
    followedBatch_ = std::move(batch);
}

void FeedSession::TakeFollowedRecord(const follow::FollowedRecord& record)
{
    using Kind = follow::FollowedRecord::Kind;
    // The arrival the recording states (a played note takes the datagram's after it); else when it was read.
    const std::int64_t atMicros = record.arrival ? record.arrival->utcMicros : feed::NowUtcMicros();
    switch (record.kind) {
    case Kind::Datagram:
        ++received_;
        silence_.Heard();
        Show(record.bytes, atMicros);
        return;
    case Kind::Note:
        if (const std::optional<std::uint64_t> drops = recording::SystemDropsCount(record.bytes))
            followedDrops_ += *drops;
        emit recordingNoteArrived(record.bytes, atMicros);
        return;
    case Kind::Skipped:
        // With the reader's own words, where they are known.
        emit recordingNoteArrived("a damaged line of " + record.file + " was passed over" +
                                      (record.bytes.empty() ? std::string() : ": " + record.bytes),
                                  atMicros);
        return;
    case Kind::File:
        emit followedFileChanged(record.file);
        return;
    case Kind::Waiting:
        emit followedFileChanged(std::string());
        return;
    case Kind::Trouble:
        emit followTrouble(record.bytes);
        return;
    }
}

void FeedSession::SetStatusText(std::string text)
{
    if (text == statusText_)
        return;
    statusText_ = std::move(text);
    ++statusChanges_;
    emit statusTextChanged(statusText_);
}

void FeedSession::ReportHostError(int code)
{
    if (code != 0)
        SetStatusText(std::string(feed::WinsockErrorText(code)));
}

void FeedSession::ReportHostErrors(const udp::LocalHost& host)
{
    ReportHostError(host.nameError);
    ReportHostError(host.addressError);
}

void FeedSession::ShowListening(const std::string& port)
{
    const std::string listening = " Listening on port: " + port;
    // An address of the operator's choosing is shown as chosen; every address, as the host's own.
    if (!listener_->ListeningAddress().empty()) {
        SetStatusText(listener_->ListeningAddress() + listening);
        return;
    }
    const udp::HostTicket question = hostLookup_->Ask(udp::HostQuery::Address);
    if (hostLookup_->Answered(question)) {
        const udp::LocalHost host = hostLookup_->Answer(question);
        ReportHostError(host.addressError);
        SetStatusText(host.address + listening);
        return;
    }
    // Until the resolver answers, the text goes up without the address, which fills it in if the text
    // still stands when it comes.
    SetStatusText(listening);
    listeningQuestion_ = question;
    listeningText_ = listening;
}

void FeedSession::TakeLateAnswers()
{
    const bool report = reportAwaitsHost_ && hostLookup_->Answered(reportQuestion_);
    std::optional<udp::HostTicket> listening;
    if (listeningQuestion_ && hostLookup_->Answered(*listeningQuestion_))
        listening = std::exchange(listeningQuestion_, std::nullopt);
    if (report)
        reportAwaitsHost_ = false;
    Guarded([this, report, &listening] {
        if (report)
            CompleteHostReport(hostLookup_->Answer(reportQuestion_));
        if (listening && statusText_ == listeningText_)
            SetStatusText(hostLookup_->Answer(*listening).address + listeningText_);
    });
}

void FeedSession::CompleteHostReport(const udp::LocalHost& host)
{
    // A failure shows only while the status line still stands as the report left it: anything shown since
    // is newer.
    if (statusChanges_ == statusChangesAtReport_)
        ReportHostErrors(host);
    emit logEntryCompleted(HostNameEntry, host.name);
    emit logEntryCompleted(HostAddressEntry, host.address);
}

void FeedSession::EmitCounters()
{
    closing_->ReleaseFinished();
    ReleaseStoppedFollowers();
    const std::uint64_t perSecond = received_ - receivedAtTick_;
    receivedAtTick_ = received_;
    if (follower_ || player_) {
        emit countersChanged(received_, perSecond, followedDrops_);
        return;
    }
    // The socket's own count holds also the drops that no datagram read has told: those at a burst's end.
    listener_->AskKernelDrops();
    TakeKernelDrops();
    emit countersChanged(received_, perSecond, kernelDrops_);
}

void FeedSession::TakeKernelDrops()
{
    kernelDrops_ = listener_->KernelDrops();
    if (recorder_)
        recorder_->NoteSystemDrops(kernelDrops_);
}

void FeedSession::StartRecording()
{
    if (recorder_)
        return;
    closing_->ReleaseFinished();
    recording::RecorderSettings settings;
    settings.folder = RecordingFolder().toStdString();
    settings.capBytes = recordingCap_;
    // Every file says what it was received on, for the capture it may be exported to.
    settings.fileNotes = {recording::ListeningNote(
        net::EndpointText(listener_->BoundAddress(), listener_->BoundPort()), net::GroupTexts(groups_))};
    // The recording notes the silences the alert tells of, as the alert stands when it begins.
    settings.silenceAfter = silence_.AlertAfter();
    // The recorder reports from a thread of its own; the notice is raised on this one.
    auto notice = [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, shown = QString::fromStdString(text)] { emit noticeRaised(shown); },
            Qt::QueuedConnection);
    };
    recorder_ =
        std::make_unique<recording::Recorder>(std::move(settings), std::move(notice), recordingDisk_());
    // Where the socket's count of drops stands: only a rise from here is the recording's to note.
    recorder_->NoteSystemDrops(listener_->KernelDrops());
}

void FeedSession::StopRecording(std::string_view why)
{
    // What the recording still holds, and what it could not keep, is written out on its own thread.
    if (recorder_)
        closing_->Add(std::move(recorder_), why);
}

void FeedSession::Guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        if (!exceptionHandler_)
            throw;
        exceptionHandler_(error);
    }
}

} // namespace app
