#pragma once

// The main window: the controls of its design, laid out and wired to the feed session behind them,
// whose signals it shows; and the operator's choices beyond the design (context menus, keys, settings,
// the command line).

#include "app/Settings.h"
#include "app/SettingsWriter.h"
#include "playback/PlaybackRequest.h"
#include "playback/PlaybackState.h"
#include "widgets/DesignScale.h"
#include "widgets/FramePacer.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QStatusBar;
class QTimer;

namespace ticker {
class Ticker;
}
namespace udp {
class SocketApi;
}
namespace watch {
class WatchDesk;
}
namespace playback {
class Player;
}
namespace console {
class ConsoleView;
class HistoryDocument;
class TrafficLogDocument;
} // namespace console
namespace widgets {
class Announcer;
class Panel;
class SplitterHandle;
} // namespace widgets

namespace app {

class FeedSession;
class PlaybackBar;
class RecorderOffer;
class StatusSection;
struct LaunchOptions;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    using SocketApiFactory = std::function<std::unique_ptr<udp::SocketApi>()>;

    /// `socketApi` makes the listener's operating-system seam; empty means the real one. The window's
    /// object name is "Form1", and every control carries the object name of the design ("Button1",
    /// "RichEdit1").
    explicit MainWindow(SocketApiFactory socketApi = {}, QWidget* parent = nullptr);
    /// Closes the listener while the controls still stand, and writes the settings that wait.
    ~MainWindow() override;

    /// The feed behind the window, for tests that need to know what it holds.
    FeedSession& Session() const { return *session_; }
    /// Replaces the default beep, so tests can count bulletins' sounds.
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    /// The status line's text as the operator sees it.
    QString StatusText() const;

    /// Takes the remembered choices from `store` (what cannot be read leaves the design, with a notice)
    /// and from then on writes the operator's choices there.
    void UseSettings(QSettings& store);
    /// This run's choices from the command line; they are not remembered. --listen presses Start.
    void Launch(const LaunchOptions& options);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Building (MainWindow.cpp).
    void CreateControls();
    void NameControls();
    void ArrangeControls();
    void SetTabOrder();
    void FitOuterSize();

    // Wiring: the controls to the commands and the session to the views (MainWindowFeed.cpp), the
    // actions beyond the design (MainWindowOptions.cpp), assistive technology (MainWindowAccessibility.cpp),
    // watch words (MainWindowWatch.cpp), following the recordings and the silence alert
    // (MainWindowFollow.cpp), playing recordings (MainWindowPlayback.cpp).
    void WireControls();
    void WireSession();
    void CreateActions();
    void CreateFollowActions();
    void WireFollow();
    void CreatePlaybackActions();
    void WirePlayback();
    void WireAccessibility();
    void CreateWatch();

    // The commands.
    void PortTextChanged();
    void StartListen();
    void StopListen();
    /// The controls as the window has them while not listening.
    void ShowIdleControls();
    void LogOptionClicked();
    /// Follow Recordings, ticked or unticked.
    void FollowChosen(bool on);
    void ChooseSilenceAlert();
    /// Open Recording...: the recordings chosen in a file dialog.
    void ChooseRecording();
    void OpenRecording(playback::PlaybackRequest request);
    void PlayOrPause();
    /// Runs `command` on the playback, if one plays, and shows where it stands at once.
    void CommandPlayback(const std::function<void(playback::Player&)>& command);

    // What the session's signals show.
    void ShowBulletin(const std::string& bulletin, std::int64_t arrivalMicros);
    void AnnounceBulletin(const std::string& bulletin);
    void AnnounceLogEntry(const std::string& entry);
    void Echo(const std::string& datagram);
    void PresentFrame();
    void AddToLog(const std::string& text, std::int64_t arrivalMicros);
    void SetStatusText(const std::string& text);
    void ShowFollowing(bool following);
    void ShowFollowedFile(const std::string& file);
    void AddRecordingNote(const std::string& note, std::int64_t arrivalMicros);
    void ShowSilenceBegan(std::int64_t seconds);
    void ShowSilenceLasts(std::int64_t seconds);
    void ShowFeedResumed(std::int64_t seconds);
    void ShowPlaying(bool playing);
    void ShowPlayback(const playback::PlaybackState& state);
    /// The playback as it stands, in the bar and the status bar's section: at most once per pace.
    void PresentPlayback();
    /// Where the feed comes from, for the silence alert's notification: the port, or the recording.
    QString FeedSource() const;

    // The operator's choices beyond the design.
    void ShowPortMenu(const QPoint& at);
    void ChooseListenAddress();
    void ShowAbout();
    void ShowSearch();
    void Remember();

    // The controls, in the window's control order, which is also their stacking order.
    QStatusBar* statusBar_ = nullptr;
    widgets::Panel* topPanel_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLineEdit* portEdit_ = nullptr;
    QLineEdit* echoEdit_ = nullptr;
    QCheckBox* lfBox_ = nullptr;
    ticker::Ticker* ticker_ = nullptr;
    QCheckBox* pauseBox_ = nullptr;
    widgets::Panel* bottomPanel_ = nullptr;
    console::ConsoleView* history_ = nullptr;
    /// Never shown; it stands in the window's controls as the design has them. Start and Stop empty it
    /// and LF sets its wrapping.
    QPlainTextEdit* hiddenEdit_ = nullptr;
    widgets::SplitterHandle* splitter_ = nullptr;
    console::ConsoleView* trafficLog_ = nullptr;

    // The texts the history and the log show.
    console::HistoryDocument* historyText_ = nullptr;
    console::TrafficLogDocument* trafficLogText_ = nullptr;

    // Beyond the design: the status bar's own section, the actions of the context menus and keys.
    StatusSection* statusSection_ = nullptr;
    QAction* timesAction_ = nullptr;
    QAction* recordAction_ = nullptr;
    QAction* addressAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* searchAction_ = nullptr;
    QAction* announceAction_ = nullptr;
    QAction* announceLogAction_ = nullptr;
    QAction* followAction_ = nullptr;
    QAction* silenceAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* playAction_ = nullptr;
    widgets::Announcer* announcer_ = nullptr;
    // Watch words (MainWindowWatch.cpp).
    watch::WatchDesk* watch_ = nullptr;

    std::unique_ptr<FeedSession> session_;
    std::function<void()> beep_;
    // What the echo box is to show at the next frame.
    std::string pendingEcho_;
    bool echoPending_ = false;
    widgets::FramePacer frame_;
    widgets::DesignScale design_;
    bool shownOnce_ = false;

    // Which recorder holds a port that Start found taken, and the offer to follow it.
    RecorderOffer* recorderOffer_ = nullptr;
    // The recording followed; empty while none is being written.
    QString followedFile_;

    // The controls of a recording being played, shown only while one plays, and where it stands.
    PlaybackBar* playbackBar_ = nullptr;
    playback::PlaybackState playbackState_;
    QTimer* playbackPace_ = nullptr;
    bool playbackDue_ = false;

    // Where the next Start listens: empty, every IPv4 address; and the groups it joins.
    QString bind_;
    QStringList groups_;
    // The operator's choices as the settings file is to keep them; the command line's are not in it.
    Settings remembered_;
    SettingsWriter settingsWriter_;
    bool geometryRestored_ = false;
};

} // namespace app
