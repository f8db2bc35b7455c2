// What the window does with each datagram, and the option boxes that shape the traffic log.

#include "TForm1.h"

#include "FeedText.h"
#include "TRealTimeMarquee.h"
#include "TUDPServer.h"
#include "ConsoleView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>

void TForm1::ServerData(int socket)
{
    SetStatusText("");
    const std::string datagram = Server->ReadDatagram(socket);
    feed::HandleDatagram(datagram, *this);
}

void TForm1::AddToLog(std::string_view text)
{
    RichEdit1->Append(text);
}

void TForm1::ShowBulletin(const std::string& bulletin)
{
    beep_();
    RealTimeMarquee1->Items()[0].SetText(feed::DecodeWindows1252(bulletin));
    // The bulletin's own line break, then the one that ends its line: one empty line between entries.
    Memo2->InsertAtTop(bulletin + "\r\n\r\n");
}

void TForm1::Echo(std::string_view datagram)
{
    pendingEcho_.assign(datagram);
    echoPending_ = true;
    frame_.Request();
}

void TForm1::PresentFrame()
{
    // Only the last echo of a frame could ever be seen.
    if (std::exchange(echoPending_, false))
        Edit2->setText(feed::ForSingleLineView(pendingEcho_));
}

bool TForm1::KeepLineFeedPairs() const
{
    return CheckBox1->isChecked();
}

bool TForm1::LogPaused() const
{
    return CheckBox2->isChecked();
}

void TForm1::CheckBox1Click(QObject*)
{
    Memo1->setLineWrapMode(CheckBox1->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TForm1::RealTimeMarquee1Click(QObject*) {}
