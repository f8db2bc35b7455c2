#pragma once

// The main window: the controls of its layout, the listener's life and commands, the status line and
// what each received datagram does to the views.

#include "app/Settings.h"
#include "widgets/DesignScale.h"
#include "widgets/FramePacer.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QStatusBar;

namespace recording {
class Recorder;
}
namespace ticker {
class TRealTimeMarquee;
}
namespace udp {
class SocketApi;
class TUDPServer;
} // namespace udp
namespace widgets {
class Announcer;
class ConsoleView;
class TPanel;
class TSplitter;
} // namespace widgets

namespace app {

struct LaunchOptions;
class StatusSection;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    using SocketApiFactory = std::function<std::unique_ptr<udp::SocketApi>()>;

    /// `socketApi` makes the listener's operating-system seam; empty means the real one. Every control
    /// carries its designer's name as its object name ("Button1", "RichEdit1").
    explicit TForm1(SocketApiFactory socketApi = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    /// The listener, for tests that need to know what it holds.
    udp::TUDPServer* Listener() const { return server_.get(); }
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
    void CreateControls();
    void NameControls();
    void ArrangeControls();
    void SetTabOrder();
    void WireEvents();
    void WireAccessibility();
    /// Tells a screen reader of a new bulletin, when the operator chose to hear them.
    void AnnounceBulletin(std::string_view bulletin);
    void FitOuterSize();

    // The listener's life and commands.
    void FormCreate();
    void FormDestroy();
    void PortTextChanged();
    void StartListen();
    void StopListen();
    void ServerError(const std::string& msg);
    void SetStatusText(std::string_view text);

    // What each datagram does.
    void ServerData(int socket);
    void ShowBulletin(const std::string& bulletin, std::int64_t arrival);
    void Echo(std::string_view datagram);
    void AddToLog(std::string_view text, std::int64_t arrival);
    void LogOptionClicked();
    void PresentFrame();

    // The operator's choices beyond the design: context menus, keys, settings, the address dialog, the
    // recording (TForm1Options.cpp).
    void CreateActions();
    void ShowPortMenu(const QPoint& at);
    void ChooseListenAddress();
    void ShowAbout();
    void ShowSearch();
    void StartRecording();
    void StopRecording();
    void Remember();
    void ShowNotice(const QString& text);

    // The controls, in the window's control order, which is also their stacking order.
    QStatusBar* statusBar_ = nullptr;
    widgets::TPanel* topPanel_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLineEdit* portEdit_ = nullptr;
    QLineEdit* echoEdit_ = nullptr;
    QCheckBox* lfBox_ = nullptr;
    ticker::TRealTimeMarquee* ticker_ = nullptr;
    QCheckBox* pauseBox_ = nullptr;
    widgets::TPanel* bottomPanel_ = nullptr;
    widgets::ConsoleView* history_ = nullptr;
    QPlainTextEdit* hiddenMemo_ = nullptr;
    widgets::TSplitter* splitter_ = nullptr;
    widgets::ConsoleView* trafficLog_ = nullptr;

    StatusSection* statusSection_ = nullptr;
    QAction* timesAction_ = nullptr;
    QAction* recordAction_ = nullptr;
    QAction* addressAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* searchAction_ = nullptr;
    widgets::Announcer* announcer_ = nullptr;
    QAction* announceAction_ = nullptr;

    SocketApiFactory socketApi_;
    std::unique_ptr<udp::TUDPServer> server_;
    // What the echo box is to show at the next frame.
    std::string pendingEcho_;
    bool echoPending_ = false;
    widgets::FramePacer frame_;
    widgets::DesignScale design_;
    std::function<void()> beep_;
    bool shownOnce_ = false;

    // Where the next Start listens: empty, every IPv4 address; and the groups it joins.
    QString bind_;
    QStringList groups_;
    std::uint64_t recordingCap_ = Settings{}.recordingCap;
    std::unique_ptr<recording::Recorder> recorder_;
    // The settings file and what it holds of the operator's choices; the command line's are not in it.
    QSettings* store_ = nullptr;
    Settings remembered_;
    bool geometryRestored_ = false;
};

} // namespace app
