#include "searchui/SearchWindow.h"

#include "exporter/BackgroundExport.h"
#include "search/Search.h"
#include "searchui/MatchDelegate.h"
#include "searchui/ResultModel.h"
#include "widgets/Handler.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace searchui {

namespace {

// Results wait at most this long before the table shows them; the first shows at once. A flood of
// them comes in batches a frame can take, one soon after another.
constexpr int kDrainMs = 50;
constexpr int kBusyDrainMs = 20;
// At 500 rows every 20 ms, a search that keeps 100,000 hits needs at least 200 batches, about 4
// seconds, with the event loop free between them.
constexpr std::size_t kBatch = 500;
constexpr int kProgressMs = 100;

} // namespace

SearchWindow::SearchWindow(QString folder, QWidget* parent, search::RecordingOpener open)
    : QWidget(parent, Qt::Window), folder_(std::move(folder)),
      open_(open ? std::move(open) : search::RecordingOpener(&search::OpenRecordingBytes))
{
    setWindowTitle(tr("Search Recordings"));
    setObjectName(QStringLiteral("searchWindow"));
    CreateControls();
    ArrangeControls();
    CreateActions();
    resize(960, 560);
}

SearchWindow::~SearchWindow()
{
    // The search's and the export's threads may be telling this window of their work: they end before
    // the window does.
    search_.reset();
    export_.reset();
}

void SearchWindow::CreateControls()
{
    queryEdit_ = new QLineEdit(this);
    queryEdit_->setObjectName(QStringLiteral("query"));
    queryEdit_->setAccessibleName(tr("Find"));
    queryEdit_->setPlaceholderText(tr("Text to find in the recordings"));
    caseBox_ = new QCheckBox(tr("Match &case"), this);
    caseBox_->setObjectName(QStringLiteral("matchCase"));
    wordBox_ = new QCheckBox(tr("&Whole words"), this);
    wordBox_->setObjectName(QStringLiteral("wholeWords"));
    fromEdit_ = new QLineEdit(this);
    fromEdit_->setObjectName(QStringLiteral("from"));
    fromEdit_->setAccessibleName(tr("From"));
    fromEdit_->setPlaceholderText(tr("from: yyyy-mm-dd hh:mm (local)"));
    toEdit_ = new QLineEdit(this);
    toEdit_->setObjectName(QStringLiteral("to"));
    toEdit_->setAccessibleName(tr("To"));
    toEdit_->setPlaceholderText(tr("to: yyyy-mm-dd hh:mm (local)"));
    logBox_ = new QCheckBox(tr("&Log entries"), this);
    logBox_->setObjectName(QStringLiteral("kindLog"));
    logBox_->setChecked(true);
    bulletinBox_ = new QCheckBox(tr("&Bulletins"), this);
    bulletinBox_->setObjectName(QStringLiteral("kindBulletin"));
    bulletinBox_->setChecked(true);
    rawBox_ = new QCheckBox(tr("&Raw datagrams"), this);
    rawBox_->setObjectName(QStringLiteral("kindRaw"));
    searchButton_ = new QPushButton(tr("&Search"), this);
    searchButton_->setObjectName(QStringLiteral("search"));
    searchButton_->setDefault(true);
    stopButton_ = new QPushButton(tr("S&top"), this);
    stopButton_->setObjectName(QStringLiteral("stop"));
    stopButton_->setEnabled(false);
    exportButton_ = new QPushButton(tr("E&xport..."), this);
    exportButton_->setObjectName(QStringLiteral("export"));
    exportButton_->setAccessibleDescription(
        tr("Export the selected results, or all of them, as a pcapng capture for Wireshark"));
    exportButton_->setEnabled(false);

    model_ = new ResultModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("results"));
    table_->setAccessibleName(tr("Results"));
    table_->setModel(model_);
    table_->setItemDelegateForColumn(ResultModel::TextColumn, new MatchDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Rows of one height, columns of set widths: adding rows never measures them.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    const int digit = table_->fontMetrics().horizontalAdvance(u'0');
    table_->setColumnWidth(ResultModel::TimeColumn, 25 * digit);
    table_->setColumnWidth(ResultModel::SenderColumn, 20 * digit);
    table_->setColumnWidth(ResultModel::KindColumn, 9 * digit);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);

    drainTimer_ = new QTimer(this);
    drainTimer_->setSingleShot(true);
    drainTimer_->setInterval(kDrainMs);
    connect(drainTimer_, &QTimer::timeout, this, &SearchWindow::TakeHits);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressMs);
    connect(progressTimer_, &QTimer::timeout, this, &SearchWindow::ShowProgress);
    exportTimer_ = new QTimer(this);
    exportTimer_->setInterval(kProgressMs);
    connect(exportTimer_, &QTimer::timeout, this, &SearchWindow::ShowExportProgress);
    // Results to export come and go with the rows.
    const auto exportable = [this] { exportButton_->setEnabled(model_->rowCount() > 0 && !Exporting()); };
    connect(model_, &QAbstractItemModel::rowsInserted, this, exportable);
    connect(model_, &QAbstractItemModel::modelReset, this, exportable);
    connect(this, &SearchWindow::exportEnded, this, exportable);

    widgets::ConnectHandler(searchButton_, &QPushButton::clicked, this, &SearchWindow::StartSearch);
    widgets::ConnectHandler(queryEdit_, &QLineEdit::returnPressed, this, &SearchWindow::StartSearch);
    widgets::ConnectHandler(stopButton_, &QPushButton::clicked, this, &SearchWindow::StopSearch);
    widgets::ConnectHandler(exportButton_, &QPushButton::clicked, this, &SearchWindow::ExportResults);
    widgets::ConnectHandler(table_, &QTableView::activated, this,
                            [this](const QModelIndex& index) { OpenResult(index.row()); });
}

void SearchWindow::ArrangeControls()
{
    auto* query = new QHBoxLayout;
    query->addWidget(queryEdit_, 1);
    query->addWidget(caseBox_);
    query->addWidget(wordBox_);
    query->addWidget(searchButton_);
    query->addWidget(stopButton_);
    auto* range = new QHBoxLayout;
    for (QLineEdit* edit : {fromEdit_, toEdit_}) {
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 16);
        range->addWidget(edit);
    }
    range->addSpacing(12);
    range->addWidget(logBox_);
    range->addWidget(bulletinBox_);
    range->addWidget(rawBox_);
    range->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(status_, 1);
    foot->addWidget(progress_);
    foot->addWidget(exportButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(query);
    layout->addLayout(range);
    layout->addWidget(table_, 1);
    layout->addLayout(foot);
}

void SearchWindow::CreateActions()
{
    auto* open = new QAction(tr("&Open Datagram"), table_);
    widgets::ConnectHandler(open, &QAction::triggered, this, [this] {
        if (table_->currentIndex().isValid())
            OpenResult(table_->currentIndex().row());
    });
    auto* copy = new QAction(tr("&Copy"), table_);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    widgets::ConnectHandler(copy, &QAction::triggered, this, &SearchWindow::CopySelection);
    auto* save = new QAction(tr("Save &Results..."), this);
    save->setObjectName(QStringLiteral("saveResults"));
    save->setShortcut(QKeySequence::Save);
    save->setShortcutContext(Qt::WindowShortcut);
    widgets::ConnectHandler(save, &QAction::triggered, this, &SearchWindow::SaveResults);
    auto* exportResults = new QAction(tr("E&xport as pcapng..."), this);
    exportResults->setObjectName(QStringLiteral("exportResults"));
    widgets::ConnectHandler(exportResults, &QAction::triggered, this, &SearchWindow::ExportResults);
    table_->addActions({open, copy, save, exportResults});
    addAction(save);
}

// Reads the controls into a request, or sets `problem_` and returns nothing. The first problem
// found stands: the text is checked first, then the kinds, then the two times. An empty text is no
// problem here; StartSearch turns it away without a message.
std::optional<FindRequest> SearchWindow::Request()
{
    FindRequest request;
    request.text = queryEdit_->text();
    request.matchCase = caseBox_->isChecked();
    request.wholeWord = wordBox_->isChecked();
    request.kinds = (logBox_->isChecked() ? unsigned(search::Kind::Log) : 0) |
                    (bulletinBox_->isChecked() ? unsigned(search::Kind::Bulletin) : 0) |
                    (rawBox_->isChecked() ? unsigned(search::Kind::Raw) : 0);
    problem_ = TextProblem(request.text);
    if (problem_.isEmpty() && request.kinds == 0)
        problem_ = tr("Choose what to search: log entries, bulletins or raw datagrams.");
    // A blank time field leaves that end of the range open. Once there is a problem, the fields
    // left are not read.
    for (auto [edit, time] :
         {std::pair{fromEdit_, &request.sinceUtc}, std::pair{toEdit_, &request.untilUtc}}) {
        if (!problem_.isEmpty() || edit->text().trimmed().isEmpty())
            continue;
        *time = ParseLocalTime(edit->text());
        if (!*time)
            problem_ = tr("'%1' is no time; write it as 2026-12-15 16:00, a date or a time of today.")
                           .arg(edit->text());
    }
    if (!problem_.isEmpty())
        return std::nullopt;
    return request;
}

void SearchWindow::StartSearch()
{
    search_.reset();
    drainTimer_->stop();
    exported_.clear();
    const std::optional<FindRequest> request = Request();
    model_->Reset({});
    if (!request || request->text.isEmpty()) {
        Finish();
        return;
    }
    // The search tells of hits from its own thread; the window takes them on its own.
    search::SearchLimits limits;
    limits.background = true;
    search_ = std::make_unique<search::Search>(folder_.toStdString(), ToQuery(*request), limits, [this] {
        QMetaObject::invokeMethod(this, &SearchWindow::TakeHits, Qt::QueuedConnection);
    });
    model_->Reset(search_->Files());
    progress_->setValue(0);
    progressTimer_->start();
    stopButton_->setEnabled(true);
    ShowProgress();
}

void SearchWindow::StopSearch()
{
    // A search that has ended may still have hits waiting; they keep going into the table, and
    // TakeHits calls Finish after them.
    if (!search_ || search_->Finished())
        return;
    search_->Cancel();
    Finish();
}

// Can stay true after the thread has ended, while the last hits are still moved into the table.
bool SearchWindow::Searching() const
{
    return search_ && progressTimer_->isActive();
}

void SearchWindow::TakeHits()
{
    if (!search_)
        return;
    // One batch at a time, at most every few milliseconds.
    if (drainTimer_->isActive())
        return;
    // A call that came while the timer ran was dropped above; the timer's own timeout does its
    // work.
    model_->Append(search_->TakeHits(kBatch));
    const bool more = search_->HitsWaiting();
    if (!more && search_->Finished()) {
        // After a stop, Finish has already run, and the search's last notification must not run it
        // again.
        if (progressTimer_->isActive())
            Finish();
        return;
    }
    // With 500 of 1200 waiting hits taken, the next batch comes after 20 ms; with none left and
    // the search still going, the next look is after 50 ms.
    drainTimer_->start(more ? kBusyDrainMs : kDrainMs);
}

void SearchWindow::ShowProgress()
{
    if (!search_)
        return;
    // At least 1, since a folder without recordings has a total of 0 and the total is divided by
    // below.
    const std::uint64_t total = std::max<std::uint64_t>(1, search_->TotalBytes());
    // In thousandths: 300 of 1200 bytes give 250. The total was taken when the files were listed,
    // so one that has grown since could pass 1000 but for the cap.
    progress_->setValue(int(std::min<std::uint64_t>(1000, search_->ScannedBytes() * 1000 / total)));
    status_->setText(StatusText());
}

void SearchWindow::Finish()
{
    // Read before the timer stops, as it decides below whether a run ends here.
    const bool wasRunning = progressTimer_->isActive();
    progressTimer_->stop();
    stopButton_->setEnabled(false);
    // A capped search stopped early, so its bar stays where it was.
    if (search_ && search_->Finished() && !search_->Capped())
        progress_->setValue(progress_->maximum());
    status_->setText(StatusText());
    // Emitted once for a run: stopping again before the thread has ended finds the timer idle.
    if (wasRunning || !search_)
        emit searchEnded();
}

QString SearchWindow::StatusText() const
{
    if (!problem_.isEmpty())
        return problem_;
    if (!search_)
        return exported_;
    if (!exported_.isEmpty())
        return SearchText() + QStringLiteral("; ") + exported_;
    return SearchText();
}

QString SearchWindow::SearchText() const
{
    const int count = model_->rowCount();
    QString text = count == 1 ? tr("1 match") : tr("%1 matches").arg(QLocale().toString(count));
    if (search_->Capped())
        return text + tr(" (the first %1; refine the query to see the rest)").arg(QLocale().toString(count));
    if (!search_->Finished())
        return text + tr(", searching...");
    if (search_->Files().empty())
        return tr("No recordings in %1").arg(folder_);
    return text;
}

void SearchWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (Searching())
            StopSearch();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace searchui
