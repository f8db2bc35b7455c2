// What the window keeps of the feed: every datagram it reads, recorded with its arrival time and sender and
// replayed byte for byte by the real sender; the recording switched off; a folder it cannot write; a disk
// that does not answer at the program's end; the system's drops; the history's cap; the time gutter.

#include "app/FeedSession.h"
#include "feed/FeedRecordLines.h"
#include "platform/udp/UdpListener.h"
#include "tests/app/WindowFixture.h"
#include "tests/recording/RecordingFiles.h"
#include "tests/support/UdpSocketTable.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace std::string_literals;

namespace {

// Every byte value, in runs.
std::string AllBytes(int from, int to)
{
    std::string bytes;
    for (int b = from; b < to; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// The note of `count` drops, `total` so far, as a file holds it.
std::string DropsLine(long count, long total)
{
    return "\\# " + std::to_string(count) + (count == 1 ? " datagram" : " datagrams") +
           " dropped by the system here: the socket's receive queue was full (" + std::to_string(total) +
           " so far)";
}

} // namespace

class WindowRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void recordsWhatItReadsAndTheSenderReplaysIt();
    void recordsNothingWhenSwitchedOff();
    void unwritableFolderIsReportedOnceAndListeningGoesOn();
    void everyStopStatesWhatWasNotKept_data();
    void everyStopStatesWhatWasNotKept();
    void systemDropIsNotedWithTheSystemsCount();
    void dropsAtTheEndOfABurstAreCountedAsTheSystemCounts();
    void programEndsThoughItsDiskNeverAnswers();
    void noticeIsReadableAtTheDesignSize();
    void historyKeepsItsNewestBulletinsWhole();
    void timesShowInBothViewsOnlyWhenAsked();

private:
    /// Makes the recordings' folder a file, so nothing can be kept until it goes.
    bool BlockRecordings();
    QString RecordingsFolder() const { return state_->filePath(QStringLiteral("dravik-demo")); }

    std::unique_ptr<QTemporaryDir> state_;
};

bool WindowRecordingTest::BlockRecordings()
{
    QFile blocker(RecordingsFolder());
    return blocker.open(QIODevice::WriteOnly);
}

void WindowRecordingTest::init()
{
    state_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", state_->path().toLocal8Bit());
}

void WindowRecordingTest::recordsWhatItReadsAndTheSenderReplaysIt()
{
    const std::vector<std::string> kinds = {
        "plain text",
        "",                                // an empty datagram
        AllBytes(0, 128),                  // NUL, CR, LF, tab, backslash and every other ASCII byte
        AllBytes(128, 256),                // every 8-bit byte
        std::string(1024, 'x'),            // the largest the window reads
        "\r\n\\n\\x41\\\\\0end"s,          // what looks like escapes must stay what it is
        LoggedDatagram("for the log\n\n"), // through the log's gate
        "/M80 Markets /Q04 rise",          // a bulletin
        "\\@ 2026-12-15T16:00:01.123456Z not an arrival line", // what looks like the recording's own lines
        "\\# nor a note",
    };
    const std::int64_t before = feed::NowUtcMicros();
    std::uint16_t port = 0;
    {
        WindowFixture window;
        port = window.port();
        QVERIFY(window.Start());
        // Paused and LF make no difference to what is kept.
        window.ui().pauseBox->setChecked(true);
        for (const std::string& datagram : kinds)
            QVERIFY(window.Deliver(datagram));
        QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    }
    const std::int64_t after = feed::NowUtcMicros();

    const QString folder = state_->filePath(QStringLiteral("dravik-demo"));
    const std::vector<RecordingFile> files = ReadRecordings(folder);
    QCOMPARE(files.size(), std::size_t(1));
    QCOMPARE(RecordedDatagrams(files), kinds);
    // What was listened on, after the header.
    QCOMPARE(files.front().lines.at(1), "\\# listening on 0.0.0.0:" + std::to_string(port));
    // Each datagram after its arrival: in order, within the run, from the test's sender on loopback.
    std::int64_t previous = before;
    for (const std::string& line : files.front().lines) {
        if (feed::KindOfFeedLine(line) != feed::FeedLineKind::Arrival)
            continue;
        const std::optional<feed::Arrival> arrival = feed::ParseArrivalLine(line);
        QVERIFY(arrival);
        QVERIFY(arrival->utcMicros >= previous && arrival->utcMicros <= after);
        QVERIFY2(arrival->sender.starts_with("127.0.0.1:"), arrival->sender.c_str());
        previous = arrival->utcMicros;
    }

    // The real sender sends exactly what was recorded, in order.
    udptest::Listener replayed;
    QCOMPARE(replayed.Open(), udp::ListenerState::Listening);
    QProcess sender;
    sender.start(QStringLiteral(DRAVIK_FEED_PROGRAM),
                 {QStringLiteral("--file"), QDir(folder).filePath(files.front().name),
                  QStringLiteral("--port"), QString::number(replayed.port), QStringLiteral("--rate"),
                  QStringLiteral("0")});
    QVERIFY(sender.waitForFinished(10000));
    QCOMPARE(sender.exitCode(), 0);
    QTRY_COMPARE(replayed.recorder.datagrams.size(), kinds.size());
    QCOMPARE(replayed.recorder.datagrams, kinds);
}

void WindowRecordingTest::recordsNothingWhenSwitchedOff()
{
    WindowFixture window;
    WindowAction(window.form(), "record")->trigger();
    QVERIFY(!WindowAction(window.form(), "record")->isChecked());
    QVERIFY(window.Start());
    QVERIFY(window.Deliver("not kept"));
    QVERIFY(!QDir(state_->filePath(QStringLiteral("dravik-demo"))).exists());

    // Switched on while listening, it keeps from then on.
    WindowAction(window.form(), "record")->trigger();
    QVERIFY(window.Deliver("kept"));
    QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    QVERIFY(window.AwaitRecordingsClosed());
    const std::vector<RecordingFile> files = ReadRecordings(state_->filePath(QStringLiteral("dravik-demo")));
    QCOMPARE(RecordedDatagrams(files), std::vector<std::string>{"kept"});
    QCOMPARE(files.front().lines.at(1), "\\# listening on 0.0.0.0:" + std::to_string(window.port()));
}

void WindowRecordingTest::unwritableFolderIsReportedOnceAndListeningGoesOn()
{
    // The state folder is a file: nothing can be made below it.
    QFile blocker(state_->filePath(QStringLiteral("dravik-demo")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    WindowFixture window;
    QVERIFY(window.Start());
    auto* notice = window.form().findChild<QLabel*>(QStringLiteral("notice"));
    QVERIFY(notice);
    QVERIFY(notice->isHidden());
    for (int i = 0; i < 5; ++i)
        QVERIFY(window.Deliver("datagram " + std::to_string(i)));
    QTRY_VERIFY(notice->isVisible());
    QVERIFY2(notice->text().startsWith(QStringLiteral("Recording stopped: Not a directory")),
             qPrintable(notice->text()));
    // The status line keeps its own texts; the log and the echo go on.
    QVERIFY(window.Deliver(LoggedDatagram("still logged")));
    QCOMPARE(window.form().StatusText(), QString());
    QVERIFY(window.LogAfter(kReportLines).contains(QStringLiteral("still logged")));
}

void WindowRecordingTest::everyStopStatesWhatWasNotKept_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("why");

    QTest::newRow("Stop Listen") << "stop button"
                                 << "Stop Listen";
    QTest::newRow("Record Datagrams unticked") << "record action"
                                               << "Record Datagrams was switched off";
    QTest::newRow("window closed") << "close"
                                   << "the window was closed";
}

void WindowRecordingTest::everyStopStatesWhatWasNotKept()
{
    QFETCH(QString, stop);
    QFETCH(QString, why);

    // Nothing can be kept while the folder is blocked; it is free again before the stop, and no datagram
    // comes after: only the stop can say what was lost.
    QVERIFY(BlockRecordings());
    auto window = std::make_unique<WindowFixture>();
    const std::uint16_t port = window->port();
    QVERIFY(window->Start());
    for (int i = 0; i < 5; ++i)
        QVERIFY(window->Deliver("datagram " + std::to_string(i)));
    auto* notice = window->form().findChild<QLabel*>(QStringLiteral("notice"));
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(QFile::remove(RecordingsFolder()));
    if (stop == "stop button") {
        QTest::mouseClick(window->ui().stopButton, Qt::LeftButton);
    } else if (stop == "record action") {
        WindowAction(window->form(), "record")->trigger();
    } else {
        window->form().close();
        window.reset();
    }
    if (window)
        QVERIFY(window->AwaitRecordingsClosed());

    const std::vector<RecordingFile> files = ReadRecordings(RecordingsFolder());
    QCOMPARE(files.size(), std::size_t(1));
    QCOMPARE(RecordedNotes(files),
             (QStringList{"dravik-demo recording; replay it with: dravik-feed --file " + files.front().name +
                              " (add --timed to keep the recorded spacing)",
                          "listening on 0.0.0.0:" + QString::number(port),
                          "5 datagrams could not be kept: Not a directory",
                          "closed: recording ended (" + why + "); 0 datagrams kept, 5 not kept"}));
}

void WindowRecordingTest::systemDropIsNotedWithTheSystemsCount()
{
    auto faults = std::make_shared<udptest::Faults>();
    // A queue that holds a few datagrams only.
    faults->receiveBufferBytes = 4096;
    WindowFixture window(faults);
    QVERIFY(window.Start());
    // Nothing is read while these go out: the queue overflows.
    constexpr int kSent = 200;
    const auto queued = [](std::size_t i) {
        std::string datagram = "queued " + std::to_string(i) + ' ';
        datagram.resize(500, '.');
        return datagram;
    };
    for (int i = 0; i < kSent; ++i)
        QVERIFY(window.Send(queued(std::size_t(i))));
    // The count comes with the first datagram queued once there is room again.
    QTest::qWait(200);
    QVERIFY(window.Deliver("after the overflow"));
    const std::uint32_t drops = window.form().Session().Listener().KernelDrops();
    QVERIFY2(drops > 0, "the queue took every datagram: nothing overflowed");
    QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    QVERIFY(window.AwaitRecordingsClosed());

    // The note stands where the gap is: after the last datagram queued, before the first after the overflow.
    const std::vector<RecordingFile> files = ReadRecordings(RecordingsFolder());
    const std::vector<std::string> kept = RecordedDatagrams(files);
    QCOMPARE(kept.size() + drops, std::size_t(kSent + 1));
    const std::vector<std::string>& lines = files.front().lines;
    const auto note = std::find(lines.begin(), lines.end(),
                                "\\# " + std::to_string(drops) +
                                    " datagrams dropped by the system here: the socket's "
                                    "receive queue was full (" +
                                    std::to_string(drops) + " so far)");
    QVERIFY(note != lines.end());
    QVERIFY(feed::ParseArrivalLine(*(note + 1)));
    QCOMPARE(*(note + 2), std::string("after the overflow"));
    QCOMPARE(*(note - 1), queued(kept.size() - 2));
}

void WindowRecordingTest::dropsAtTheEndOfABurstAreCountedAsTheSystemCounts()
{
    auto faults = std::make_shared<udptest::Faults>();
    faults->receiveBufferBytes = 4096;
    WindowFixture window(faults);
    QVERIFY(window.Start());
    // Nothing is read while these go out, and nothing comes after them: no datagram read can tell of the
    // drops, which all came after the datagrams the queue took.
    constexpr int kSent = 200;
    for (int i = 0; i < kSent; ++i)
        QVERIFY(window.Send("burst " + std::to_string(i) + ' ' + std::string(480, '.')));
    const long drops = load::UdpSocketOnPort(window.port()).drops;
    QVERIFY2(drops > 0, "the queue took every datagram: nothing overflowed");

    // The counters say what the system counted, once the queue is read.
    auto* counters = window.form().findChild<QLabel*>(QStringLiteral("counters"));
    const QString dropped = QStringLiteral("Dropped ") + QLocale().toString(qulonglong(drops));
    QTRY_VERIFY2_WITH_TIMEOUT(counters->text().endsWith(dropped), qPrintable(counters->text()), 10000);
    QCOMPARE(load::UdpSocketOnPort(window.port()).drops, drops);
    QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    QVERIFY(counters->text().endsWith(dropped));
    QVERIFY(window.AwaitRecordingsClosed());

    // And so does the recording: once, after the last datagram the queue took.
    const std::vector<RecordingFile> files = ReadRecordings(RecordingsFolder());
    QCOMPARE(files.size(), std::size_t(1));
    QCOMPARE(RecordedDatagrams(files).size() + std::size_t(drops), std::size_t(kSent));
    const std::vector<std::string>& lines = files.front().lines;
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines[lines.size() - 2], DropsLine(drops, drops));
    QVERIFY(lines[lines.size() - 3].starts_with("burst "));
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.find(" dropped by the system") != std::string::npos;
                           }),
             1);
}

void WindowRecordingTest::programEndsThoughItsDiskNeverAnswers()
{
    // The real window over a disk whose writes never return, closed as the program closes at its end.
    QProcess program;
    program.start(QStringLiteral(DRAVIK_HUNG_DISK_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());
    // An upper bound only: the program waits a few seconds for the disk.
    QVERIFY2(program.waitForFinished(60000), "the program waits for a disk that does not answer");
    QCOMPARE(program.readAllStandardOutput(), QByteArray("a write waits for the disk\n"));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(
        error.contains(QStringLiteral(": the recordings' disk did not answer within 5 s; what they still "
                                      "held is not kept\n")),
        qPrintable(error));

    // Its file has no closing note; the next recording names it.
    const std::vector<RecordingFile> left = ReadRecordings(RecordingsFolder());
    QCOMPARE(left.size(), std::size_t(1));
    QCOMPARE(left.front().size, std::uint64_t(0));
    WindowFixture window;
    QVERIFY(window.Start());
    QVERIFY(window.Deliver("the next run"));
    QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    QVERIFY(window.AwaitRecordingsClosed());
    const QStringList notes = RecordedNotes(ReadRecordings(RecordingsFolder()));
    // After the header and what was listened on.
    QVERIFY2(notes.size() >= 3 && notes[2].startsWith(left.front().name + " did not end in order: ") &&
                 notes[2].endsWith(QStringLiteral("; it is empty")),
             qPrintable(notes.join(u'\n')));
}

void WindowRecordingTest::noticeIsReadableAtTheDesignSize()
{
    QVERIFY(BlockRecordings());
    WindowFixture window;
    QVERIFY(window.Start());
    QVERIFY(window.Deliver("not kept"));
    auto* notice = window.form().findChild<QLabel*>(QStringLiteral("notice"));
    QTRY_VERIFY(notice->isVisible());
    const QString whole = "Recording stopped: Not a directory (" + RecordingsFolder() +
                          "). Datagrams are not being kept; trying again every few seconds.";
    QCOMPARE(notice->text(), whole);

    // At the designed size the status bar has room for the start of it, and for the counters whole.
    QVERIFY(window.form().width() <= 800);
    QVERIFY(notice->width() < notice->fontMetrics().horizontalAdvance(whole));
    auto* counters = window.form().findChild<QLabel*>(QStringLiteral("counters"));
    QVERIFY(counters->width() >= counters->sizeHint().width());
    // The whole of it on hover, to a screen reader, and with the recent ones on a click.
    QVERIFY(notice->toolTip().contains(whole.toHtmlEscaped()));
    QCOMPARE(notice->accessibleName(), whole);
    QTest::mouseClick(notice, Qt::LeftButton);
    auto* recent = window.form().findChild<QDialog*>(QStringLiteral("recentNotices"));
    QVERIFY(recent);
    QTRY_VERIFY(recent->isVisible());
    auto* list = recent->findChild<QPlainTextEdit*>();
    QVERIFY(list->toPlainText().endsWith("  " + whole));
    recent->close();
}

void WindowRecordingTest::historyKeepsItsNewestBulletinsWhole()
{
    WindowFixture window;
    QVERIFY(window.Start());
    // Each bulletin takes three lines: its label, its text and the empty line after it.
    constexpr int kBulletins = 3500;
    for (int i = 0; i < kBulletins; ++i)
        QVERIFY(window.Send("/M81/G57Goal " + std::to_string(i)));
    const QString newest = QStringLiteral("KivoSports:\nGoal %1\n\n").arg(kBulletins - 1);
    QTRY_VERIFY_WITH_TIMEOUT(window.ui().history->toPlainText().startsWith(newest), 20000);
    const int lines = window.ui().history->LineCount();
    QVERIFY(lines <= logmodel::LogLines::TrimThreshold);
    QCOMPARE(lines % 3, 0);
    QVERIFY(window.ui().history->toPlainText().endsWith(
        QStringLiteral("KivoSports:\nGoal %1\n\n").arg(kBulletins - lines / 3)));
}

void WindowRecordingTest::timesShowInBothViewsOnlyWhenAsked()
{
    WindowFixture window;
    QVERIFY(window.Start());
    QVERIFY(window.Deliver(LoggedDatagram("timed")));
    QVERIFY(!window.ui().trafficLog->TimeGutter());
    QVERIFY(!window.ui().history->TimeGutter());
    QAction* times = WindowAction(window.form(), "showTimes");
    times->trigger();
    QVERIFY(window.ui().trafficLog->TimeGutter());
    QVERIFY(window.ui().history->TimeGutter());
    const QString shown = window.ui().trafficLog->TextAsShown();
    QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d timed"))),
             qPrintable(shown.right(200)));
    times->trigger();
    QVERIFY(!window.ui().trafficLog->TextAsShown().contains(
        QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\d "))));
}

QTEST_MAIN(WindowRecordingTest)
#include "tst_window_recording.moc"
