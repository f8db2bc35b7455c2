#pragma once

// The main window: the controls of its layout, the listener's life and commands, the status line and
// what each received datagram does to the views.

#include "core/DatagramOutcome.h"
#include "widgets/DesignScale.h"
#include "widgets/FramePacer.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace ticker {
class TRealTimeMarquee;
}
namespace udp {
class SocketApi;
class TUDPServer;
} // namespace udp
namespace widgets {
class ConsoleView;
class TPanel;
class TSplitter;
} // namespace widgets

namespace app {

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void NameControls();
    void ArrangeControls();
    void SetTabOrder();
    void WireEvents();
    void WireAccessibility();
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
    void ShowBulletin(const std::string& bulletin);
    void Echo(std::string_view datagram);
    void AddToLog(std::string_view text);
    void LogOptionClicked();
    void PresentFrame();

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

    SocketApiFactory socketApi_;
    std::unique_ptr<udp::TUDPServer> server_;
    // What the echo box is to show at the next frame.
    std::string pendingEcho_;
    bool echoPending_ = false;
    widgets::FramePacer frame_;
    widgets::DesignScale design_;
    std::function<void()> beep_;
    bool shownOnce_ = false;
};

} // namespace app
