#pragma once

// Search Recordings: a window of its own over the main one, where the operator asks every recording
// for a text and watches the results come in while the search reads on a thread of its own.

#include "search/RecordingBytes.h"
#include "searchui/FindRequest.h"

#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QTableView;
class QTimer;

namespace exporter {
class BackgroundExport;
}
namespace search {
class Search;
}

namespace searchui {

class ResultModel;

class SearchWindow : public QWidget {
    Q_OBJECT

public:
    /// `folder`: where the recordings are. `open` opens a recording to read an opened result's
    /// neighbours, off the UI thread; empty means the real file.
    explicit SearchWindow(QString folder, QWidget* parent = nullptr, search::RecordingOpener open = {});
    ~SearchWindow() override;

    /// Starts a search for what the controls say, stopping the one running.
    void StartSearch();
    /// Stops the running search; what it found stays.
    void StopSearch();
    bool Searching() const;

    ResultModel* Results() const { return model_; }
    /// What the status line says: the count, and whether the search stopped early.
    QString StatusText() const;

    /// Opens the row's datagram with its neighbours, which its dialog reads on a thread of its own.
    void OpenResult(int row);
    void CopySelection();
    void SaveResults();
    /// Writes every row to `path`: CSV when it ends in ".csv", else text with a tab between columns.
    bool SaveTo(const QString& path, QString& error) const;

    /// Asks for a .pcapng name and exports the chosen results' datagrams to it.
    void ExportResults();
    /// Exports the datagrams of the selected rows, or of every row when none is selected, to `path` as a
    /// pcapng capture, on a thread of its own with a progress dialog; false when nothing is to be
    /// exported or an export is running.
    bool ExportTo(const QString& path);
    bool Exporting() const;

signals:
    /// Every search ends with this, stopped or finished.
    void searchEnded();
    /// Every export ends with this, written or not; the status line, or a message box, says which.
    void exportEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void ArrangeControls();
    void CreateActions();
    std::optional<FindRequest> Request();
    void TakeHits();
    void ShowProgress();
    void Finish();
    QString SearchText() const;
    void ShowExportProgress();
    void EndExport();

    const QString folder_;
    const search::RecordingOpener open_;
    QLineEdit* queryEdit_ = nullptr;
    QCheckBox* caseBox_ = nullptr;
    QCheckBox* wordBox_ = nullptr;
    QLineEdit* fromEdit_ = nullptr;
    QLineEdit* toEdit_ = nullptr;
    QCheckBox* logBox_ = nullptr;
    QCheckBox* bulletinBox_ = nullptr;
    QCheckBox* rawBox_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QTableView* table_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    ResultModel* model_ = nullptr;
    QTimer* drainTimer_ = nullptr;
    QTimer* progressTimer_ = nullptr;

    std::unique_ptr<search::Search> search_;
    QString problem_;

    std::unique_ptr<exporter::BackgroundExport> export_;
    QString exportPath_;
    QProgressDialog* exportProgress_ = nullptr;
    QTimer* exportTimer_ = nullptr;
    /// What the last export came to, for the status line.
    QString exported_;
};

} // namespace searchui
