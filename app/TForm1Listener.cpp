// The listener's life: creation and the start-up report, Start and Stop, the port box and the status line.

#include "app/TForm1.h"

#include "app/ListenAddress.h"
#include "app/StatusSection.h"
#include "app/TApplication.h"
#include "core/FeedRecordLines.h"
#include "platform/udp/TUDPServer.h"
#include "recording/Recorder.h"
#include "widgets/FeedText.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <optional>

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

    const std::int64_t now = core::NowUtcMicros();
    AddToLog("WinSocket Version: " + server_->Version(), now);
    AddToLog("Description: " + server_->Description(), now);
    AddToLog("SystemStatus: " + server_->SystemStatus(), now);
    AddToLog("", now);
    AddToLog("Local Host Name: " + server_->LocalHostName(), now);
    AddToLog("Local Host Address: " + server_->LocalHostAddress(), now);
    AddToLog("", now);
}

void TForm1::FormDestroy()
{
    server_.reset();
    // Writes out what the recording still holds.
    StopRecording("the window was closed");
}

void TForm1::PortTextChanged()
{
    startButton_->setEnabled(!portEdit_->text().isEmpty());
}

void TForm1::StartListen()
{
    server_->SetPort(widgets::EncodeWindows1252(portEdit_->text()));
    if (const std::optional<udp::Address> address = BindAddress(bind_))
        server_->SetBindAddress(*address);
    else
        server_->ClearBindAddress();
    server_->SetGroups(Groups(groups_));
    server_->OpenListener();
    if (server_->State() != udp::TSocketState::Listening)
        return;
    hiddenMemo_->clear();
    // An address of the operator's choosing is shown as chosen; every address, as the host's own.
    const std::string address =
        server_->ListeningAddress().empty() ? server_->LocalHostAddress() : server_->ListeningAddress();
    SetStatusText(address + " Listening on port: " + server_->Port());
    portEdit_->setEnabled(false);
    startButton_->setEnabled(false);
    stopButton_->setEnabled(true);
    statusSection_->StartCounting([this] { return server_->KernelDrops(); });
    if (recordAction_->isChecked())
        StartRecording();
}

void TForm1::StopListen()
{
    server_->CloseListener();
    StopRecording("Stop Listen");
    statusSection_->StopCounting();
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
