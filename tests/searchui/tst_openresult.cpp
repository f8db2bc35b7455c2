// A result opened from Search Recordings: the dialog says it is reading while the recording is read on
// a thread of its own, near the hit only, and fills in when that is done; a recording removed or cut
// short since the search is said in the dialog; a dialog closed while it reads goes safely.

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "searchui/DatagramDialog.h"
#include "searchui/ResultModel.h"
#include "searchui/SearchWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr std::int64_t kDay = 1'797'000'000'000'000; // 2026-12-11T14:40:00Z
constexpr int kRecords = 8'000;
constexpr int kHit = kRecords - 20; // the one record that holds the query

// What the recordings' seam saw read, and a gate that holds every read until it is opened.
class Reads {
public:
    void Saw(std::uint64_t offset, std::size_t got)
    {
        const std::lock_guard lock(mutex_);
        threads_.push_back(std::this_thread::get_id());
        lowest_ = std::min(lowest_, offset);
        bytes_ += got;
    }
    void Close()
    {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Waits for the gate to open, at most a generous while: a read on the UI thread would wait for ever.
    void Pass()
    {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }
    bool Waiting()
    {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }
    std::vector<std::thread::id> Threads()
    {
        const std::lock_guard lock(mutex_);
        return threads_;
    }
    std::uint64_t Lowest()
    {
        const std::lock_guard lock(mutex_);
        return lowest_;
    }
    std::uint64_t Bytes()
    {
        const std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    bool waiting_ = false;
    std::vector<std::thread::id> threads_;
    std::uint64_t lowest_ = std::uint64_t(-1);
    std::uint64_t bytes_ = 0;
};

class ObservedBytes : public search::RecordingBytes {
public:
    ObservedBytes(std::unique_ptr<search::RecordingBytes> file, std::shared_ptr<Reads> reads)
        : file_(std::move(file)), reads_(std::move(reads))
    {
    }

    int ReadAt(std::uint64_t offset, char* into, std::size_t size, std::size_t& got) override
    {
        reads_->Pass();
        const int error = file_->ReadAt(offset, into, size, got);
        reads_->Saw(offset, got);
        return error;
    }

private:
    std::unique_ptr<search::RecordingBytes> file_;
    std::shared_ptr<Reads> reads_;
};

std::string Datagram(int i)
{
    return i == kHit ? "/M80 Harbour closed at noon"
                     : "/M80 Ferry " + std::to_string(i) + std::string(900, '.');
}

} // namespace

class OpenResultTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readsOffTheUiThreadNearTheHit();
    void aRecordingChangedSinceTheSearch_data();
    void aRecordingChangedSinceTheSearch();
    void closedWhileReading();

private:
    // A search window over the recording, its one result found.
    std::unique_ptr<searchui::SearchWindow> Searched();
    searchui::DatagramDialog* Open(searchui::SearchWindow& window);

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::shared_ptr<Reads> reads_;
};

void OpenResultTest::init()
{
    // Eight megabytes of kilobyte datagrams.
    dir_ = std::make_unique<QTemporaryDir>();
    path_ = dir_->filePath(QStringLiteral("2026-12-11T14-40-00.000000Z.feed"));
    std::ofstream file(path_.toStdString(), std::ios::binary);
    for (int i = 0; i < kRecords; ++i)
        file << feed::ArrivalLine({kDay + i * 1'000'000LL, "10.0.0.7:4000"}) << '\n'
             << feed::EncodeEscapes(Datagram(i)) << '\n';
    reads_ = std::make_shared<Reads>();
}

std::unique_ptr<searchui::SearchWindow> OpenResultTest::Searched()
{
    auto window = std::make_unique<searchui::SearchWindow>(
        dir_->path(), nullptr, [reads = reads_](const std::string& path, int& error) {
            std::unique_ptr<search::RecordingBytes> file = search::OpenRecordingBytes(path, error);
            return file ? std::make_unique<ObservedBytes>(std::move(file), reads) : nullptr;
        });
    window->findChild<QLineEdit*>(QStringLiteral("query"))->setText(QStringLiteral("harbour"));
    QSignalSpy ended(window.get(), &searchui::SearchWindow::searchEnded);
    window->StartSearch();
    if (ended.isEmpty())
        ended.wait(10'000);
    return window;
}

searchui::DatagramDialog* OpenResultTest::Open(searchui::SearchWindow& window)
{
    if (window.Results()->rowCount() != 1)
        return nullptr;
    window.OpenResult(0);
    return window.findChild<searchui::DatagramDialog*>();
}

void OpenResultTest::readsOffTheUiThreadNearTheHit()
{
    const std::unique_ptr<searchui::SearchWindow> window = Searched();
    reads_->Close();
    searchui::DatagramDialog* dialog = Open(*window);
    QVERIFY(dialog);
    // The read waits at the gate while the UI thread goes on.
    QTRY_VERIFY(reads_->Waiting());
    QVERIFY(dialog->Reading());
    QCOMPARE(dialog->Text(), QStringLiteral("Reading %1...").arg(path_));
    QSignalSpy filled(dialog, &searchui::DatagramDialog::filled);
    reads_->Open();
    QVERIFY(filled.wait(10'000));

    QVERIFY(!dialog->Reading());
    const QString text = dialog->Text();
    QVERIFY2(text.contains(QStringLiteral("\u25B6 ")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("line %1").arg(2 * kHit + 2)));
    QVERIFY(text.contains(QStringLiteral("KivoNews0: Harbour closed at noon")));
    // Five before and five after.
    QCOMPARE(text.count(QStringLiteral("10.0.0.7:4000  line ")), 11);
    QVERIFY(text.contains(QStringLiteral("/M80 Ferry %1.").arg(kHit - 5)));
    QVERIFY(text.contains(QStringLiteral("/M80 Ferry %1.").arg(kHit + 5)));

    const std::vector<std::thread::id> threads = reads_->Threads();
    QVERIFY(!threads.empty());
    for (const std::thread::id thread : threads)
        QVERIFY(thread != std::this_thread::get_id());
    QVERIFY(reads_->Lowest() > 0);
    QVERIFY2(reads_->Bytes() <= (std::uint64_t(256) << 10), QByteArray::number(qulonglong(reads_->Bytes())));
}

void OpenResultTest::aRecordingChangedSinceTheSearch_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("said");

    QTest::newRow("removed") << true << QStringLiteral("is gone: it was removed after the search.");
    QTest::newRow("cut short") << false << QStringLiteral("no longer holds this datagram.");
}

void OpenResultTest::aRecordingChangedSinceTheSearch()
{
    QFETCH(bool, removed);
    QFETCH(QString, said);
    const std::unique_ptr<searchui::SearchWindow> window = Searched();
    QCOMPARE(window->Results()->rowCount(), 1);
    if (removed)
        QVERIFY(QFile::remove(path_));
    else
        QVERIFY(QFile::resize(path_, QFileInfo(path_).size() / 2));
    searchui::DatagramDialog* dialog = Open(*window);
    QVERIFY(dialog);
    QSignalSpy filled(dialog, &searchui::DatagramDialog::filled);
    if (dialog->Reading())
        QVERIFY(filled.wait(10'000));
    QCOMPARE(dialog->Text(), path_ + u' ' + said);
}

void OpenResultTest::closedWhileReading()
{
    const std::unique_ptr<searchui::SearchWindow> window = Searched();
    reads_->Close();
    searchui::DatagramDialog* dialog = Open(*window);
    QVERIFY(dialog);
    QTRY_VERIFY(reads_->Waiting());
    // The read ends while the dialog goes: what it would tell the dialog goes with it.
    reads_->Open();
    delete dialog;
    QCoreApplication::sendPostedEvents();
    QVERIFY(!window->findChild<searchui::DatagramDialog*>());
    // The next opening reads again.
    dialog = Open(*window);
    QVERIFY(dialog);
    QSignalSpy filled(dialog, &searchui::DatagramDialog::filled);
    QVERIFY(filled.wait(10'000));
}

QTEST_MAIN(OpenResultTest)
#include "tst_openresult.moc"
