#pragma once

// The feed behind the window, without a widget: the listener, the recording of what it reads and the
// counters; or, instead of listening, the follower of what a recorder writes into the recordings' folder,
// or the player of recordings, whose datagrams take the same road. What each datagram comes to
// (feed::HandleDatagram, with the log options it was last told); the silence alert; the start-up report and
// the status line's texts. The window shows what it emits.

#include "app/SilenceWatch.h"
#include "feed/DatagramOutcome.h"
#include "follow/FollowedRecord.h"
#include "net/Address.h"
#include "platform/udp/UdpListener.h"
#include "playback/PlaybackRequest.h"
#include "playback/PlaybackState.h"
#include "search/RecordingBytes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace follow {
class Follower;
}
namespace playback {
class PaceClock;
class Player;
} // namespace playback
namespace recording {
class ClosingRecorders;
class Disk;
class Recorder;
} // namespace recording

namespace app {

class FeedSession : public QObject {
    Q_OBJECT

public:
    /// The start-up report's host lines, as logEntryBegun names them.
    static constexpr int HostNameEntry = 0;
    static constexpr int HostAddressEntry = 1;

    /// At the program's end, how long the recordings still being written out may take. A disk that does
    /// not answer in that time is left behind: the process ends at once, with exit code 1.
    static constexpr std::chrono::seconds RecordingExitPatience{5};

    using DiskFactory = std::function<std::unique_ptr<recording::Disk>()>;

    /// Makes the listener over `api` and starts looking up the local host for the start-up report.
    explicit FeedSession(std::unique_ptr<udp::SocketApi> api, QObject* parent = nullptr);
    /// Closes the listener (its failures still reported), ends the recording and following, then waits for
    /// every recording to be written out and closed and for the follower's thread, for
    /// RecordingExitPatience at most, and for a lookup that the resolver still holds, which the resolver's
    /// own timeouts bound.
    ~FeedSession() override;
    FeedSession(const FeedSession&) = delete;
    FeedSession& operator=(const FeedSession&) = delete;

    udp::UdpListener& Listener() const { return *listener_; }

    /// The start-up report as seven log entries: the socket layer's three texts, an empty line, the local
    /// host's name and address, an empty line. Without an answer yet, the host's two lines begin with
    /// their labels alone and are completed when it comes.
    void WriteStartupReport();

    /// Opens the listener on `port` as typed, at `bind` (none: every IPv4 address), joining `groups`.
    /// Listening, it ends following, shows the listening text and starts the counters afresh and, when
    /// chosen, the recording; a failure of the open shows its text and changes nothing else.
    udp::OpenResult Start(const std::string& port, std::optional<net::Address> bind,
                          std::vector<net::Group> groups);
    /// Closes the listener, whatever that comes to; stops the recording and the counters and empties the
    /// status line.
    void Stop();

    /// Shows the feed that a recorder writes into `folder`, as it is written, in place of listening: a
    /// listener that listens is stopped, no socket is open and nothing is recorded; the recording is the
    /// record. The counters start afresh. Following goes on until StopFollowing, or a Start that listens.
    void Follow(const std::string& folder);
    void StopFollowing();
    bool Following() const { return follower_ != nullptr; }
    /// How long the follower goes without a word from the system before it looks at the folder anyway.
    void SetFollowLookPeriod(std::chrono::milliseconds period) { followLookPeriod_ = period; }

    /// Plays the recordings `request` asks for in place of listening, as following does: a listener that
    /// listens is stopped, following ends, no socket is open and nothing is recorded. The counters start
    /// afresh. Playing goes on, paused or not, until StopPlaying, a Start that listens, or Follow.
    void Play(playback::PlaybackRequest request);
    void StopPlaying();
    bool Playing() const { return player_ != nullptr; }
    /// The playback's controls while one plays, else null.
    playback::Player* Playback() const { return player_.get(); }
    using PaceClockFactory = std::function<std::unique_ptr<playback::PaceClock>()>;
    /// How the playbacks from the next on open their files and pace their datagrams: the real files and
    /// the steady clock unless told.
    void SetPlaybackSeams(search::RecordingOpener open, PaceClockFactory clock);

    /// How long without a datagram, listening or following, before the silence alert; zero: none. A
    /// recording begun from then on notes such silences too.
    void SetSilenceAlert(std::chrono::seconds after);
    SilenceWatch& Silence() { return silence_; }

    /// "LF" and "Pause", from the next datagram on.
    void SetKeepLineFeedPairs(bool keep) { options_.keepLineFeedPairs = keep; }
    void SetPaused(bool paused) { options_.paused = paused; }

    /// Keeps every datagram read while listening: from the next Start on, or at once while listening.
    void SetRecording(bool on);
    /// What the recordings may take in all, from the next recording on.
    void SetRecordingCap(std::uint64_t bytes) { recordingCap_ = bytes; }
    /// Where the recordings from the next on write: the real file system unless told.
    void SetRecordingDisk(DiskFactory disk);
    /// Recordings that were ended and are still being written out, each on a thread of its own.
    std::size_t ClosingRecordings() const;

    /// Takes an exception that escapes the handling of a datagram or of a late lookup.
    void SetExceptionHandler(udp::UdpListener::ExceptionHandler handler);

signals:
    void bulletinArrived(const std::string& bulletin, std::int64_t arrivalMicros);
    /// The datagram as read, for the echo box; an empty one for a read that found none or failed.
    void echoChanged(const std::string& datagram);
    void logEntryArrived(const std::string& text, std::int64_t arrivalMicros);
    /// A log entry whose end comes later, as logEntryCompleted with the same `entry`.
    void logEntryBegun(int entry, const std::string& text, std::int64_t arrivalMicros);
    /// The rest of the entry begun as `entry`, for the end of its line.
    void logEntryCompleted(int entry, const std::string& rest);
    void statusTextChanged(const std::string& text);
    /// Once a second while listening, at a Start and at a Stop.
    void countersChanged(std::uint64_t received, std::uint64_t perSecond, std::uint64_t dropped);
    /// Recording trouble, and its end.
    void noticeRaised(const QString& text);

    void followingChanged(bool following);
    /// The recording followed from now on, by its file name; empty while none is being written.
    void followedFileChanged(const std::string& file);
    /// The recordings' folder cannot be followed as it should: why. The follower goes on trying.
    void followTrouble(const std::string& text);
    /// A note of the followed or played recording, where it falls among its datagrams; `arrivalMicros` is
    /// when it was read, or the arrival of the played datagram after it.
    void recordingNoteArrived(const std::string& text, std::int64_t arrivalMicros);

    void playingChanged(bool playing);
    /// Where the playback stands: after each batch of what it played, and at its start.
    void playbackChanged(const playback::PlaybackState& state);

private:
    void Take(const udp::Datagram& datagram);
    /// The road every datagram takes, read from the socket or followed: the bulletin, the echo, the log
    /// entry.
    void Show(const std::string& datagram, std::int64_t arrivalMicros);
    /// What the follower or the player has ready, in a batch.
    void TakeFollowed();
    void TakeFollowedRecord(const follow::FollowedRecord& record);
    /// Lets go of the followers and players whose threads have stopped; never waits for one.
    void ReleaseStoppedFollowers();
    /// Stops listening, for `why`, as Stop Listen does.
    void LeaveListening(std::string_view why);
    /// Closes the listener and ends the recording, whose closing note gives `why`.
    void StopListening(std::string_view why);
    void SetStatusText(std::string text);
    void ReportHostError(int code);
    void ReportHostErrors(const udp::LocalHost& host);
    void ShowListening(const std::string& port);
    /// What an answer that came after its patience belongs to: the report's lines, the listening text.
    void TakeLateAnswers();
    void CompleteHostReport(const udp::LocalHost& host);
    void EmitCounters();
    /// Takes the listener's count of drops, for the counters and the recording.
    void TakeKernelDrops();
    void StartRecording();
    /// Ends the recording, which is written out on its own thread; its closing note gives `why`.
    void StopRecording(std::string_view why);
    /// Runs what a late answer sets off under the exception handler, as a datagram's handling runs.
    void Guarded(const std::function<void()>& step);

    std::unique_ptr<udp::UdpListener> listener_;
    udp::UdpListener::ExceptionHandler exceptionHandler_;
    feed::LogOptions options_;
    std::string statusText_;
    /// Counts the changes of the status line, so a late answer can tell whether anything was shown since.
    std::uint64_t statusChanges_ = 0;

    std::unique_ptr<udp::HostLookup> hostLookup_;
    udp::HostTicket reportQuestion_;
    /// The report's host lines wait for their values; the status line as it stood then.
    bool reportAwaitsHost_ = false;
    std::uint64_t statusChangesAtReport_ = 0;
    /// The listening text that waits for the address, and the question it waits for.
    std::optional<udp::HostTicket> listeningQuestion_;
    std::string listeningText_;

    /// The groups joined by the Start that began listening.
    std::vector<net::Group> groups_;
    bool recording_ = true;
    std::uint64_t recordingCap_ = std::uint64_t(1) << 30;
    DiskFactory recordingDisk_;
    std::unique_ptr<recording::Recorder> recorder_;
    std::unique_ptr<recording::ClosingRecorders> closing_;

    QTimer countersTick_;
    std::uint64_t received_ = 0;
    std::uint64_t receivedAtTick_ = 0;
    std::uint32_t kernelDrops_ = 0;

    std::unique_ptr<follow::Follower> follower_;
    /// Followers told to stop whose threads may still be in a call to the disk.
    std::vector<std::unique_ptr<follow::Follower>> stoppingFollowers_;
    std::chrono::milliseconds followLookPeriod_{1000};
    std::vector<follow::FollowedRecord> followedBatch_;
    /// Counts every start and end of following and playing, so a batch taken before one is not shown
    /// after it.
    std::uint64_t followings_ = 0;
    /// What the followed or played recording's notes say the system dropped since it began.
    std::uint64_t followedDrops_ = 0;

    std::unique_ptr<playback::Player> player_;
    std::vector<std::unique_ptr<playback::Player>> stoppingPlayers_;
    search::RecordingOpener playbackOpen_;
    PaceClockFactory playbackClock_;

    SilenceWatch silence_;
};

} // namespace app
