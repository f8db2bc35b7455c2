// Ending a recording in the real window while its disk does not answer: Stop Listen and Record Datagrams
// come back at once, a new recording begins meanwhile beside the one still closing, and each ends whole
// once its disk answers. Apart from tst_window_recording, which starts programs: ThreadSanitizer cannot
// follow a process that starts threads after it started a program.

#include "app/FeedSession.h"
#include "tests/app/WindowFixture.h"
#include "tests/recording/RecorderSupport.h"
#include "tests/recording/RecordingFiles.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

class WindowRecordingDiskTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void endingARecordingNeverWaitsForItsDisk_data();
    void endingARecordingNeverWaitsForItsDisk();

private:
    /// Ends the recording as `command` says: "stop button" or "record action".
    static void EndRecording(WindowFixture& window, const QString& command);
    /// Begins a new one the same way.
    static bool BeginRecording(WindowFixture& window, const QString& command);
    QString RecordingsFolder() const { return state_->filePath(QStringLiteral("dravik-demo")); }

    std::unique_ptr<QTemporaryDir> state_;
};

void WindowRecordingDiskTest::EndRecording(WindowFixture& window, const QString& command)
{
    if (command == "stop button")
        QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    else
        WindowAction(window.form(), "record")->trigger();
}

bool WindowRecordingDiskTest::BeginRecording(WindowFixture& window, const QString& command)
{
    if (command == "stop button")
        return window.Start();
    WindowAction(window.form(), "record")->trigger();
    return WindowAction(window.form(), "record")->isChecked();
}

void WindowRecordingDiskTest::init()
{
    state_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", state_->path().toLocal8Bit());
}

void WindowRecordingDiskTest::endingARecordingNeverWaitsForItsDisk_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("again");
    QTest::addColumn<QString>("why");

    QTest::newRow("Stop Listen") << "stop button" << false << "Stop Listen";
    QTest::newRow("Record Datagrams unticked")
        << "record action" << false << "Record Datagrams was switched off";
    QTest::newRow("Start Listen at once after Stop Listen") << "stop button" << true << "Stop Listen";
    QTest::newRow("Record Datagrams ticked again at once")
        << "record action" << true << "Record Datagrams was switched off";
}

void WindowRecordingDiskTest::endingARecordingNeverWaitsForItsDisk()
{
    QFETCH(QString, command);
    QFETCH(bool, again);
    QFETCH(QString, why);

    // An older recording that two growing ones leave no room for: the next recording's pruning may take
    // it, but never the file still being closed.
    QVERIFY(QDir().mkpath(RecordingsFolder()));
    const QString older =
        QDir(RecordingsFolder()).filePath(QStringLiteral("2020-01-01T00-00-00.000000Z.feed"));
    {
        QFile file(older);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x') +
                   "\n\\# closed: recording ended (Stop Listen); 0 datagrams kept, 0 not kept\n");
    }

    const std::thread::id uiThread = std::this_thread::get_id();
    // The first recording's disk takes nothing until the test lets it; a window that waited for it is let
    // go in the end, and the disk says so. The next recording's disk takes everything.
    auto stuck = std::make_shared<Trouble>();
    stuck->held = true;
    stuck->holdAtMost = std::chrono::seconds(20);
    auto free = std::make_shared<Trouble>();
    WindowFixture window;
    app::FeedSession& session = window.form().Session();
    session.SetRecordingCap(std::uint64_t(1) << 20);
    int disks = 0;
    session.SetRecordingDisk([&] { return std::make_unique<TroubledDisk>(disks++ == 0 ? stuck : free); });
    QVERIFY(window.Start());
    QVERIFY(window.Deliver("before the end"));
    QTRY_COMPARE(stuck->Waiting(), 1);

    EndRecording(window, command);
    // The command came back while the recording's write still waits: the window did not wait for it.
    QCOMPARE(stuck->Waiting(), 1);
    QVERIFY(!stuck->WaitedOut());
    QCOMPARE(session.ClosingRecordings(), std::size_t(1));
    if (again) {
        QVERIFY(BeginRecording(window, command));
        QVERIFY(window.Deliver("after the new start"));
        EndRecording(window, command);
        // The new recording is written out and closed while the first still waits for its disk.
        QTRY_COMPARE(session.ClosingRecordings(), std::size_t(1));
        QCOMPARE(stuck->Waiting(), 1);
    }
    stuck->Release();
    QVERIFY(window.AwaitRecordingsClosed());
    QVERIFY(!stuck->WaitedOut());
    QVERIFY(!stuck->CalledBy(uiThread));
    QVERIFY(!free->CalledBy(uiThread));

    // Each recording whole, with its notes; the first, still being closed, was neither removed nor named
    // unfinished by the next.
    QCOMPARE(QFile::exists(older), !again);
    std::vector<RecordingFile> files = ReadRecordings(RecordingsFolder());
    std::erase_if(files,
                  [](const RecordingFile& file) { return file.name.startsWith(QStringLiteral("2020-")); });
    QCOMPARE(files.size(), std::size_t(again ? 2 : 1));
    const QString closed = "closed: recording ended (" + why + "); 1 datagram kept, 0 not kept";
    const auto header = [](const RecordingFile& file) {
        return "dravik-demo recording; replay it with: dravik-feed --file " + file.name +
               " (add --timed to keep the recorded spacing)";
    };
    const QString listening = "listening on 0.0.0.0:" + QString::number(window.port());
    QCOMPARE(RecordedDatagrams({files[0]}), std::vector<std::string>{"before the end"});
    QCOMPARE(RecordedNotes({files[0]}), (QStringList{header(files[0]), listening, closed}));
    if (again) {
        QCOMPARE(RecordedDatagrams({files[1]}), std::vector<std::string>{"after the new start"});
        QCOMPARE(RecordedNotes({files[1]}), (QStringList{header(files[1]), listening, closed}));
    }
}

QTEST_MAIN(WindowRecordingDiskTest)
#include "tst_window_recording_disk.moc"
