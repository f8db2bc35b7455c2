// What the window does with each datagram, and the option boxes that shape the traffic log.

#include "app/TForm1.h"

#include "app/StatusSection.h"
#include "core/DatagramOutcome.h"
#include "platform/ticker/TRealTimeMarquee.h"
#include "platform/udp/TUDPServer.h"
#include "recording/Recorder.h"
#include "widgets/ConsoleView.h"
#include "widgets/FeedText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace app {

void TForm1::ServerData(int socket)
{
    SetStatusText("");
    const udp::Datagram datagram = server_->ReadDatagram(socket);
    if (datagram.received) {
        statusSection_->Count();
        // Every datagram read is kept, whatever the gate, Pause or LF say.
        if (recorder_) {
            recorder_->NoteSystemDrops(server_->KernelDrops());
            recorder_->Record(datagram.arrivalMicros, datagram.sender, datagram.bytes);
        }
    }
    // The boxes are read afresh for every datagram.
    const core::DatagramOutcome outcome =
        core::HandleDatagram(datagram.bytes, {lfBox_->isChecked(), pauseBox_->isChecked()});
    if (!outcome.bulletin.empty())
        ShowBulletin(outcome.bulletin, datagram.arrivalMicros);
    Echo(datagram.bytes);
    if (outcome.logEntry)
        AddToLog(*outcome.logEntry, datagram.arrivalMicros);
}

void TForm1::AddToLog(std::string_view text, std::int64_t arrival)
{
    trafficLog_->Append(text, arrival);
}

void TForm1::ShowBulletin(const std::string& bulletin, std::int64_t arrival)
{
    beep_();
    ticker_->Items()[0].SetText(widgets::DecodeWindows1252(bulletin));
    // The bulletin's own line break, then the one that ends its line: one empty line between entries.
    history_->InsertAtTop(bulletin + "\r\n\r\n", arrival);
    AnnounceBulletin(bulletin);
}

void TForm1::Echo(std::string_view datagram)
{
    pendingEcho_.assign(datagram);
    echoPending_ = true;
    frame_.Request();
}

void TForm1::PresentFrame()
{
    // Only the last echo of a frame could ever be seen, and a box that shows it already needs no new
    // layout or paint.
    if (!std::exchange(echoPending_, false))
        return;
    const QString echo = widgets::ForSingleLineView(pendingEcho_);
    if (echo != echoEdit_->text())
        echoEdit_->setText(echo);
}

void TForm1::LogOptionClicked()
{
    hiddenMemo_->setLineWrapMode(lfBox_->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

} // namespace app
