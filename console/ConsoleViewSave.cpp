// The console view's text as it leaves the view: copied, or saved to a file.

#include "console/ConsoleView.h"

#include "console/ArrivalTime.h"
#include "widgets/FeedText.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

#include <algorithm>

namespace console {

using logmodel::LogPosition;

QString ConsoleView::TextBetween(LogPosition from, LogPosition to) const
{
    const logmodel::LogLines& lines = Lines();
    from = lines.Clamp(from);
    to = lines.Clamp(to);
    if (to < from)
        std::swap(from, to);
    if (!timeGutter_)
        return widgets::ForMultiLineView(lines.Slice(from, to, "\n"));

    // Each line as the gutter shows it: its entry's time, or the room a time takes.
    QString text;
    const QString noTime(TimeColumns, u' ');
    for (int line = from.line; line <= to.line; ++line) {
        const int start = line == from.line ? from.column : 0;
        const int end = line == to.line ? to.column : int(lines.Line(line).size());
        if (line > from.line)
            text += u'\n';
        if (start == 0) {
            const std::int64_t time = lines.Time(line);
            text += time == logmodel::LogLines::NoTime ? noTime : LocalTimeText(time) + u' ';
        }
        text += widgets::ForMultiLineView(
            std::string_view(lines.Line(line)).substr(std::size_t(start), std::size_t(end - start)));
    }
    return text;
}

QString ConsoleView::TextAsShown() const
{
    return TextBetween({0, 0}, Lines().End());
}

bool ConsoleView::SaveTo(const QString& path, QString& error) const
{
    // Written aside and renamed into place: a failure leaves no partial file under the chosen name.
    QSaveFile file(path);
    const QByteArray text = TextAsShown().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void ConsoleView::SaveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save %1 As").arg(accessibleName()), QString(),
                                                      tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (SaveTo(path, error))
        return;
    QMessageBox box(QMessageBox::Critical, tr("Save As"), tr("%1 could not be saved: %2").arg(path, error),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace console
