// What the operator does with results: opens one, copies them, saves them.

#include "searchui/SearchWindow.h"

#include "search/Neighbours.h"
#include "searchui/DatagramDialog.h"
#include "searchui/ResultModel.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QSaveFile>
#include <QTableView>

#include <algorithm>

namespace searchui {

namespace {

constexpr std::size_t kNeighbours = 5;

} // namespace

void SearchWindow::OpenResult(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const search::Hit& hit = model_->HitAt(row);
    const std::string& file = model_->FileOf(hit).path;
    auto* dialog = new DatagramDialog(
        QString::fromStdString(file),
        [open = open_, file, offset = hit.offset, line = hit.line] {
            return search::ReadNeighbours(open, file, offset, line, kNeighbours);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void SearchWindow::CopySelection()
{
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    // The selection lists rows in its own order, while model indexes sort by row first: rows
    // picked as 7, 2, 5 are copied as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const QModelIndex& index : rows)
        lines << model_->RowText(index.row());
    // With no row selected the clipboard keeps what it had.
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
}

bool SearchWindow::SaveTo(const QString& path, QString& error) const
{
    QString text;
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        text = model_->Csv();
    } else {
        for (int row = 0; row < model_->rowCount(); ++row)
            text += model_->RowText(row) + u'\n';
    }
    // Written aside and renamed into place: a failure leaves no partial file under the chosen name.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // Tested left to right: a failed open skips the write, and a short write skips commit(),
    // without which QSaveFile leaves a file already at the path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void SearchWindow::SaveResults()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, tr("Save Results"), QString(),
                                                tr("Text files (*.txt);;CSV files (*.csv)"), &filter);
    if (path.isEmpty())
        return;
    // SaveTo goes by the name alone, so the chosen filter has to show in it: with the CSV filter
    // "hits" becomes "hits.csv", while "hits.CSV" stays.
    if (filter.contains(QStringLiteral("*.csv")) &&
        !path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    QString error;
    if (SaveTo(path, error))
        return;
    QMessageBox box(QMessageBox::Critical, tr("Save Results"),
                    tr("%1 could not be saved: %2").arg(path, error), QMessageBox::Ok, this);
    // Left to guess, the box could take a path or error with tags in it for rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace searchui
