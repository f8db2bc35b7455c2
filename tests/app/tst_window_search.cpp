// Search Recordings from the real window: opened by its key over the main window, searching what the
// window records while it goes on recording, a result opened whole, a search stopped by Esc, and the
// chosen results exported as a capture tshark reads.

#include "searchui/DatagramDialog.h"
#include "searchui/ResultModel.h"
#include "searchui/SearchWindow.h"
#include "tests/app/WindowFixture.h"
#include "tests/capture/CaptureTools.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class WindowSearchTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void searchesWhatTheWindowRecordsWhileItRecords();
    void escapeStopsASearch();
    void exportsTheChosenResults();

private:
    std::unique_ptr<QTemporaryDir> state_;
};

void WindowSearchTest::init()
{
    state_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", state_->path().toLocal8Bit());
}

void WindowSearchTest::searchesWhatTheWindowRecordsWhileItRecords()
{
    WindowFixture window;
    QVERIFY(window.Start());
    QVERIFY(window.Deliver(LoggedDatagram("Ferry to the caf\xE9 delayed")));
    QVERIFY(window.Deliver("/M80 Ferry/Q04late"));

    // The key opens the search over the main window, which stays as it is.
    QTest::keyClick(&window.form(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* search = window.form().findChild<searchui::SearchWindow*>();
    QVERIFY(search);
    QVERIFY(QTest::qWaitForWindowExposed(search));
    QCOMPARE(search->parentWidget(), &window.form());
    QVERIFY(search->isWindow());

    auto* query = search->findChild<QLineEdit*>(QStringLiteral("query"));
    query->setText(QStringLiteral("ferry"));
    // The recorder writes what waits at least every 200 ms; search until it is there, datagrams still
    // arriving meanwhile.
    QSignalSpy ended(search, &searchui::SearchWindow::searchEnded);
    bool found = false;
    for (int round = 0; round < 40 && !found; ++round) {
        QVERIFY(window.Send("ferry traffic " + std::to_string(round)));
        ended.clear();
        search->StartSearch();
        QVERIFY(ended.wait(5000));
        found = search->Results()->rowCount() >= 2;
        if (!found)
            QTest::qWait(100);
    }
    QVERIFY(found);
    const searchui::ResultModel& results = *search->Results();
    QCOMPARE(results.index(0, searchui::ResultModel::KindColumn).data().toString(), QStringLiteral("Log"));
    QCOMPARE(results.index(0, searchui::ResultModel::TextColumn).data().toString(),
             QStringLiteral("Ferry to the caf\u00E9 delayed"));
    QCOMPARE(
        results.index(0, searchui::ResultModel::TextColumn).data(searchui::ResultModel::MatchRole).toPoint(),
        QPoint(0, 5));
    QCOMPARE(results.index(1, searchui::ResultModel::TextColumn).data().toString(),
             QStringLiteral("KivoNews0: Ferry +++ late"));
    QVERIFY(!results.index(1, searchui::ResultModel::SenderColumn).data().toString().isEmpty());

    // Opened: the datagram whole, raw and rewritten, with the file it came from, once it is read.
    search->OpenResult(1);
    auto* dialog = search->findChild<searchui::DatagramDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->Reading(), 10000);
    const QString shown = dialog->Text();
    QVERIFY2(shown.contains(QStringLiteral("\u25B6 ")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("/M80 Ferry/Q04late")));
    QVERIFY(shown.contains(QStringLiteral("KivoNews0: Ferry +++ late")));
    QVERIFY(shown.contains(QStringLiteral(".feed")));
    QVERIFY(shown.contains(QStringLiteral("caf\\xE9"))); // the neighbour before, as the file keeps it

    // Saved as CSV.
    QString error;
    const QString csv = state_->filePath(QStringLiteral("results.csv"));
    QVERIFY(search->SaveTo(csv, error));
    QFile saved(csv);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    QVERIFY(text.startsWith(QStringLiteral("Arrival,Sender,Kind,Text\n")));
    QVERIFY(text.contains(QStringLiteral(",Log,Ferry to the caf\u00E9 delayed\n")));
}

void WindowSearchTest::escapeStopsASearch()
{
    // Enough recordings that a search is still reading when Esc comes.
    QDir(state_->path()).mkpath(QStringLiteral("dravik-demo"));
    QFile file(state_->filePath(QStringLiteral("dravik-demo/2026-12-11T14-40-00.000000Z.feed")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray record = "\\@ 2026-12-11T14:40:00.000000Z 10.0.0.7:4000\n" + QByteArray(600, 'x') + "\n";
    for (int i = 0; i < 300'000; ++i)
        file.write(record);
    file.close();

    WindowFixture window;
    auto* search =
        new searchui::SearchWindow(state_->filePath(QStringLiteral("dravik-demo")), &window.form());
    search->show();
    QVERIFY(QTest::qWaitForWindowExposed(search));
    search->findChild<QLineEdit*>(QStringLiteral("query"))->setText(QStringLiteral("nowhere"));
    QSignalSpy ended(search, &searchui::SearchWindow::searchEnded);
    search->StartSearch();
    QVERIFY(search->Searching());
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(ended.count(), 1);
    QVERIFY(!search->Searching());
    QVERIFY(search->isVisible());
    QVERIFY(!search->findChild<QPushButton*>(QStringLiteral("stop"))->isEnabled());
}

void WindowSearchTest::exportsTheChosenResults()
{
    WindowFixture window;
    QVERIFY(window.Start());
    for (const char* datagram : {"ferry one", "no match", "ferry two", "ferry three"})
        QVERIFY(window.Deliver(datagram));
    QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    QVERIFY(window.AwaitRecordingsClosed());

    QTest::keyClick(&window.form(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* search = window.form().findChild<searchui::SearchWindow*>();
    QVERIFY(search && QTest::qWaitForWindowExposed(search));
    search->findChild<QLineEdit*>(QStringLiteral("query"))->setText(QStringLiteral("ferry"));
    search->findChild<QCheckBox*>(QStringLiteral("kindRaw"))->setChecked(true);
    auto* exportButton = search->findChild<QPushButton*>(QStringLiteral("export"));
    QVERIFY(!exportButton->isEnabled());
    QSignalSpy ended(search, &searchui::SearchWindow::searchEnded);
    search->StartSearch();
    QVERIFY(ended.wait(5000));
    QCOMPARE(search->Results()->rowCount(), 3);
    QVERIFY(exportButton->isEnabled());

    const auto exported = [&](const QString& path) {
        QSignalSpy done(search, &searchui::SearchWindow::exportEnded);
        if (!search->ExportTo(path) || !done.wait(10000))
            return QStringList{"no export"};
        QByteArray errors;
        QStringList rows;
        for (const QStringList& row : capturetools::TsharkFields(
                 path, {"frame.interface_name", "ip.src", "udp.dstport", "udp.payload"}, errors))
            rows << row.join(' ');
        return errors.isEmpty() ? rows : QStringList{QString::fromUtf8(errors)};
    };
    const QString port = QString::number(window.port());
    const auto packet = [&port](const QByteArray& payload) {
        return "0.0.0.0:" + port + " 127.0.0.1 " + port + ' ' + payload.toHex();
    };
    // The selected rows; without a selection, every row.
    auto* table = search->findChild<QTableView*>(QStringLiteral("results"));
    table->selectionModel()->select(search->Results()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(search->Results()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(exported(state_->filePath("chosen.pcapng")),
             (QStringList{packet("ferry one"), packet("ferry three")}));
    QVERIFY2(search->StatusText().endsWith(QStringLiteral("2 datagrams exported to ") +
                                           state_->filePath("chosen.pcapng")),
             qPrintable(search->StatusText()));
    table->clearSelection();
    QCOMPARE(exported(state_->filePath("all.pcapng")),
             (QStringList{packet("ferry one"), packet("ferry two"), packet("ferry three")}));

    // A capture that cannot be written is said in a box of its own, and leaves nothing.
    const QString nowhere = state_->filePath("not/there.pcapng");
    QSignalSpy done(search, &searchui::SearchWindow::exportEnded);
    QVERIFY(search->ExportTo(nowhere));
    QVERIFY(done.wait(10000));
    auto* box = search->findChild<QMessageBox*>(QStringLiteral("exportFailed"));
    QVERIFY(box);
    QVERIFY2(box->text().startsWith(nowhere + " could not be written: "), qPrintable(box->text()));
    box->close();
    QVERIFY(!QFile::exists(nowhere) && !QFile::exists(nowhere + ".part"));
    QVERIFY(exportButton->isEnabled());
}

QTEST_MAIN(WindowSearchTest)
#include "tst_window_search.moc"
