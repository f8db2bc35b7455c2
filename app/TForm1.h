#pragma once

// The main window: the controls of its layout, the listener's life and commands, the status line and
// the views that each received datagram feeds.

#include "DatagramIntake.h"
#include "FramePacer.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QFontDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TPanel;
class TRealTimeMarquee;
class TSplitter;
class ConsoleView;
class ControlLayout;

namespace udp {
class SocketApi;
class TUDPServer;
} // namespace udp

class TForm1 : public QWidget, private feed::DatagramViews {
    Q_OBJECT

public:
    using SocketApiFactory = std::function<std::unique_ptr<udp::SocketApi>()>;

    /// `socketApi` makes the listener's operating-system seam; empty means the real one.
    explicit TForm1(SocketApiFactory socketApi = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, in the window's control order.
    QStatusBar* StatusBar1 = nullptr;
    TPanel* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    TRealTimeMarquee* RealTimeMarquee1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    TPanel* Panel2 = nullptr;
    ConsoleView* Memo2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TSplitter* Splitter1 = nullptr;
    ConsoleView* RichEdit1 = nullptr;

    void Edit1Change(QObject* sender);
    void Button1Click(QObject* sender);
    void FormCreate(QObject* sender);
    void FormDestroy(QObject* sender);
    void Button2Click(QObject* sender);
    void CheckBox1Click(QObject* sender);
    void RealTimeMarquee1Click(QObject* sender);

    /// The listener, for tests that need to know what it holds.
    udp::TUDPServer* Listener() const { return Server.get(); }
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
    void FitOuterSize();

    void AddToLog(std::string_view text) override;
    void ServerError(int error, const std::string& msg);
    void ServerData(int socket);
    void SetStatusText(std::string_view text);
    void PresentFrame();

    // Views of a datagram.
    void ShowBulletin(const std::string& bulletin) override;
    void Echo(std::string_view datagram) override;
    bool KeepLineFeedPairs() const override;
    bool LogPaused() const override;

    SocketApiFactory socketApi_;
    std::unique_ptr<udp::TUDPServer> Server;
    // What the echo box is to show at the next frame.
    std::string pendingEcho_;
    bool echoPending_ = false;
    FramePacer frame_;
    std::unique_ptr<ControlLayout> layout_;
    std::function<void()> beep_;
    bool shownOnce_ = false;
};

/// The one main window of the run.
extern TForm1* Form1;
