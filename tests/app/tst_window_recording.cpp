// What the window keeps of the feed: every datagram it reads, recorded with its arrival time and sender and
// replayed byte for byte by the real sender; the recording switched off; a folder it cannot write; the
// history's cap; the time gutter.

#include "core/FeedRecordLines.h"
#include "tests/app/WindowFixture.h"
#include "tests/recording/RecordingFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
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

} // namespace

class WindowRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void recordsWhatItReadsAndTheSenderReplaysIt();
    void recordsNothingWhenSwitchedOff();
    void unwritableFolderIsReportedOnceAndListeningGoesOn();
    void historyKeepsItsNewestBulletinsWhole();
    void timesShowInBothViewsOnlyWhenAsked();

private:
    std::unique_ptr<QTemporaryDir> state_;
};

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
    const std::int64_t before = core::NowUtcMicros();
    {
        WindowFixture window;
        QVERIFY(window.Start());
        // Paused and LF make no difference to what is kept.
        window.ui().pauseBox->setChecked(true);
        for (const std::string& datagram : kinds)
            QVERIFY(window.Deliver(datagram));
        QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    }
    const std::int64_t after = core::NowUtcMicros();

    const QString folder = state_->filePath(QStringLiteral("dravik-demo"));
    const std::vector<RecordingFile> files = ReadRecordings(folder);
    QCOMPARE(files.size(), std::size_t(1));
    QCOMPARE(RecordedDatagrams(files), kinds);
    // Each datagram after its arrival: in order, within the run, from the test's sender on loopback.
    std::int64_t previous = before;
    for (const std::string& line : files.front().lines) {
        if (core::KindOfFeedLine(line) != core::FeedLineKind::Arrival)
            continue;
        const std::optional<core::Arrival> arrival = core::ParseArrivalLine(line);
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
    QCOMPARE(RecordedDatagrams(ReadRecordings(state_->filePath(QStringLiteral("dravik-demo")))),
             std::vector<std::string>{"kept"});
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
    QVERIFY(lines <= core::LogLines::TrimThreshold);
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
