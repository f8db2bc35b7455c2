// The listener's life: creation and the start-up report, Start and Stop, the port box and the status line.

#include "TForm1.h"

#include "FeedText.h"
#include "TUDPServer.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

void TForm1::FormCreate(QObject*)
{
    Server = std::make_unique<udp::TUDPServer>(socketApi_ ? socketApi_() : udp::MakePosixSocketApi());
    Server->OnError = [this](udp::TUDPServer&, int error, const std::string& msg) { ServerError(error, msg); };
    Server->OnData = [this](udp::TUDPServer&, int socket) { ServerData(socket); };

    AddToLog("WinSocket Version: " + Server->Version());
    AddToLog("Description: " + Server->Description());
    AddToLog("SystemStatus: " + Server->SystemStatus());
    AddToLog("");
    AddToLog("Local Host Name: " + Server->LocalHostName());
    AddToLog("Local Host Address: " + Server->LocalHostAddress());
    AddToLog("");
}

void TForm1::FormDestroy(QObject*)
{
    Server.reset();
}

void TForm1::Edit1Change(QObject*)
{
    Button1->setEnabled(!Edit1->text().isEmpty());
}

void TForm1::Button1Click(QObject*)
{
    Server->SetPort(feed::EncodeWindows1252(Edit1->text()));
    Server->OpenListener();
    if (Server->State() != udp::TSocketState::Listening)
        return;
    Memo1->clear();
    SetStatusText(Server->LocalHostAddress() + " Listening on port: " + Server->Port());
    Edit1->setEnabled(false);
    Button1->setEnabled(false);
    Button2->setEnabled(true);
}

void TForm1::Button2Click(QObject*)
{
    Server->CloseListener();
    Edit1->setEnabled(true);
    Button1->setEnabled(true);
    Button2->setEnabled(false);
    Memo1->clear();
    SetStatusText("");
}

void TForm1::ServerError(int, const std::string& msg)
{
    SetStatusText(msg);
}

void TForm1::SetStatusText(std::string_view text)
{
    const QString message = feed::ForSingleLineView(text);
    if (message == StatusBar1->currentMessage())
        return;
    StatusBar1->showMessage(message);
    // The message is the status bar's accessible name, and Qt does not announce its change.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(StatusBar1, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString TForm1::StatusText() const
{
    return StatusBar1->currentMessage();
}
