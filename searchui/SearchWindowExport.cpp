// The chosen results' datagrams exported as a pcapng capture, on a thread of the export's own.

#include "searchui/SearchWindow.h"

#include "exporter/BackgroundExport.h"
#include "searchui/ResultModel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace searchui {

namespace {

constexpr int kProgressSteps = 1000;

} // namespace

void SearchWindow::ExportResults()
{
    if (model_->rowCount() == 0 || Exporting())
        return;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Export as pcapng"), QStringLiteral("results.pcapng"), tr("pcapng captures (*.pcapng)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pcapng");
    ExportTo(path);
}

bool SearchWindow::ExportTo(const QString& path)
{
    if (Exporting())
        return false;
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty()) {
        for (int row = 0; row < model_->rowCount(); ++row)
            rows.push_back(row);
    }
    if (rows.empty())
        return false;

    exportPath_ = path;
    exported_.clear();
    // The export tells of its end from its own thread; the window takes it on its own.
    export_ =
        std::make_unique<exporter::BackgroundExport>(model_->Recordings(rows), path.toStdString(), [this] {
            QMetaObject::invokeMethod(this, &SearchWindow::EndExport, Qt::QueuedConnection);
        });

    exportProgress_ = new QProgressDialog(this);
    exportProgress_->setObjectName(QStringLiteral("exportProgress"));
    exportProgress_->setWindowTitle(tr("Export as pcapng"));
    exportProgress_->setLabelText(rows.size() == 1
                                      ? tr("Exporting the datagram of 1 result to %1").arg(path)
                                      : tr("Exporting the datagrams of %1 results to %2")
                                            .arg(QLocale().toString(qulonglong(rows.size())), path));
    exportProgress_->setRange(0, kProgressSteps);
    exportProgress_->setWindowModality(Qt::WindowModal);
    exportProgress_->setAutoClose(false);
    exportProgress_->setAutoReset(false);
    exportProgress_->setMinimumDuration(0);
    connect(exportProgress_, &QProgressDialog::canceled, this, [this] {
        if (export_)
            export_->Cancel();
    });
    exportButton_->setEnabled(false);
    exportTimer_->start();
    ShowExportProgress();
    return true;
}

bool SearchWindow::Exporting() const
{
    return export_ != nullptr;
}

void SearchWindow::ShowExportProgress()
{
    if (!export_ || !exportProgress_)
        return;
    const std::uint64_t total = std::max<std::uint64_t>(1, export_->TotalBytes());
    const std::uint64_t read = export_->Progress().bytesRead.load(std::memory_order_relaxed);
    exportProgress_->setValue(int(std::min<std::uint64_t>(kProgressSteps, read * kProgressSteps / total)));
}

void SearchWindow::EndExport()
{
    if (!export_ || !export_->Finished())
        return;
    exportTimer_->stop();
    // Its thread has ended: what it came to is there to read.
    const std::unique_ptr<exporter::BackgroundExport> done = std::move(export_);
    const exporter::ExportResult& result = done->Result();
    if (exportProgress_) {
        exportProgress_->deleteLater();
        exportProgress_ = nullptr;
    }
    const QLocale locale;
    QString trouble;
    switch (result.outcome) {
    case exporter::ExportResult::Outcome::Written:
        exported_ =
            result.report.packets == 1
                ? tr("1 datagram exported to %1").arg(exportPath_)
                : tr("%1 datagrams exported to %2").arg(locale.toString(result.report.packets), exportPath_);
        if (result.report.unwritable > 0)
            exported_ +=
                tr(" (%1 that pcapng cannot hold left out)").arg(locale.toString(result.report.unwritable));
        break;
    case exporter::ExportResult::Outcome::Cancelled:
        exported_ = tr("Export cancelled; no capture was written");
        break;
    case exporter::ExportResult::Outcome::Nothing:
        // The recordings changed since the search: the cap removed them, or they were damaged.
        trouble = tr("None of the chosen datagrams is in the recordings any more; no capture was written.");
        break;
    case exporter::ExportResult::Outcome::Failed:
        trouble = tr("%1 could not be written: %2").arg(exportPath_, QString::fromStdString(result.error));
        break;
    }
    if (!result.report.warnings.empty() && trouble.isEmpty())
        exported_ +=
            tr("; %1 damaged lines passed over")
                .arg(locale.toString(qulonglong(result.report.warnings.size() + result.report.moreWarnings)));
    if (!trouble.isEmpty())
        exported_ = tr("Export failed");
    status_->setText(StatusText());
    emit exportEnded();
    if (trouble.isEmpty())
        return;
    auto* box =
        new QMessageBox(QMessageBox::Critical, tr("Export as pcapng"), trouble, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("exportFailed"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace searchui
