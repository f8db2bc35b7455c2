// The listener's life: creation and the start-up report, Start and Stop, the port box and the status line.

#include "app/TForm1.h"

#include "app/TApplication.h"
#include "platform/udp/TUDPServer.h"
#include "widgets/FeedText.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace app {

void TForm1::FormCreate()
{
    server_ = std::make_unique<udp::TUDPServer>(socketApi_ ? socketApi_() : udp::MakePosixSocketApi());
    // Through the application object like the controls' handlers: what escapes them is shown, and never
    // unwinds through the socket notifier's slot.
    server_->OnError = [this](udp::TUDPServer&, int, const std::string& msg) {
        TApplication::RunHandler([&] { ServerError(msg); });
    };
    server_->OnData = [this](udp::TUDPServer&, int socket) {
        TApplication::RunHandler([&] { ServerData(socket); });
    };

    AddToLog("WinSocket Version: " + server_->Version());
    AddToLog("Description: " + server_->Description());
    AddToLog("SystemStatus: " + server_->SystemStatus());
    AddToLog("");
    AddToLog("Local Host Name: " + server_->LocalHostName());
    AddToLog("Local Host Address: " + server_->LocalHostAddress());
    AddToLog("");
}

void TForm1::FormDestroy()
{
    server_.reset();
}

void TForm1::PortTextChanged()
{
    startButton_->setEnabled(!portEdit_->text().isEmpty());
}

void TForm1::StartListen()
{
    server_->SetPort(widgets::EncodeWindows1252(portEdit_->text()));
    server_->OpenListener();
    if (server_->State() != udp::TSocketState::Listening)
        return;
    hiddenMemo_->clear();
    SetStatusText(server_->LocalHostAddress() + " Listening on port: " + server_->Port());
    portEdit_->setEnabled(false);
    startButton_->setEnabled(false);
    stopButton_->setEnabled(true);
}

void TForm1::StopListen()
{
    server_->CloseListener();
    portEdit_->setEnabled(true);
    startButton_->setEnabled(true);
    stopButton_->setEnabled(false);
    hiddenMemo_->clear();
    SetStatusText("");
}

void TForm1::ServerError(const std::string& msg)
{
    SetStatusText(msg);
}

void TForm1::SetStatusText(std::string_view text)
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

QString TForm1::StatusText() const
{
    return statusBar_->currentMessage();
}

} // namespace app
