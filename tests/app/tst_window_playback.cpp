// Open Recording through the real window: what a recording holds takes the socket's road (the echo, the
// log with its options, the bulletins with the beep, the ticker, the history, watch words), with nothing
// bound and nothing recorded again; a bulletin at a sought time in the history and the ticker; pause
// holding the log still; the speed changing the spacing, through the clock seam; a step of one datagram;
// notes and passed-over lines in the log; --open from the command line over a folder of two days; the bar
// of controls reached by Tab and named for a screen reader, and gone when nothing plays; Start, Follow and
// Open ending each other.

#include "app/CommandLine.h"
#include "app/FeedSession.h"
#include "app/PlaybackBar.h"
#include "app/StatusSection.h"
#include "feed/FeedRecordLines.h"
#include "playback/Player.h"
#include "recording/Recorder.h"
#include "recording/RecordingNotes.h"
#include "searchui/FindRequest.h"
#include "tests/app/WindowFixture.h"
#include "tests/playback/PlaybackSupport.h"
#include "tests/recording/RecorderSupport.h"
#include "tests/support/UdpSocketTable.h"
#include "ticker/Ticker.h"
#include "watch/AlertCount.h"
#include "watch/WatchDesk.h"
#include "widgets/Panel.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace std::chrono_literals;

namespace {

constexpr int kPatience = 10000;
constexpr std::int64_t kHour = 3600 * kSecond;

app::StatusSection* Section(app::MainWindow& form)
{
    return form.findChild<app::StatusSection*>(QStringLiteral("statusSection"));
}

// The bar's controls, by their names.
struct Bar {
    explicit Bar(app::MainWindow& form)
        : bar(form.findChild<app::PlaybackBar*>(QStringLiteral("playbackBar"))),
          play(form.findChild<QPushButton*>(QStringLiteral("playbackPlay"))),
          step(form.findChild<QPushButton*>(QStringLiteral("playbackStep"))),
          speed(form.findChild<QComboBox*>(QStringLiteral("playbackSpeed"))),
          position(form.findChild<QSlider*>(QStringLiteral("playbackPosition"))),
          time(form.findChild<QLineEdit*>(QStringLiteral("playbackTime"))),
          close(form.findChild<QPushButton*>(QStringLiteral("playbackClose")))
    {
    }

    app::PlaybackBar* bar;
    QPushButton* play;
    QPushButton* step;
    QComboBox* speed;
    QSlider* position;
    QLineEdit* time;
    QPushButton* close;
};

playback::PlaybackState StateOf(WindowFixture& window)
{
    playback::Player* player = window.form().Session().Playback();
    return player ? player->State() : playback::PlaybackState{};
}

// Runs `answer` on the next modal dialog once the call that opens it waits for it.
void WhenOpen(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        if (QWidget* open = QApplication::activeModalWidget())
            answer(open);
    });
}

// The log's lines after the report, the empty ones left out.
QStringList Logged(const WindowFixture& window)
{
    QStringList logged = window.LogLines().mid(kReportLines);
    logged.removeAll(QString());
    return logged;
}

QString Plain(QString caption)
{
    return caption.remove(u'&').remove(u':');
}

} // namespace

class WindowPlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openRecordingTakesTheSocketsRoad();
    void logOptionsApplyAsToTheSocketsDatagrams();
    void bulletinAtASoughtTimeIsInTheHistoryAndTheTicker();
    void pauseHoldsTheLogStill();
    void speedChangesTheSpacing();
    void stepShowsExactlyOneDatagram();
    void notesAndPassedOverLinesShowInTheLog();
    void commandLineOpensAFolderOfTwoDaysFromATime();
    void barIsReachedByTabAndNamedForAScreenReader();
    void startFollowAndOpenEndEachOther();
    void nothingToPlayIsSaid();

private:
    std::string Played(const std::string& name) const
    {
        return played_->filePath(QString::fromStdString(name)).toStdString();
    }
    QString Recordings() const { return state_->filePath(QStringLiteral("dravik-demo")); }
    /// Plays `paths` from now on, as --open does, and waits until the window says what plays. Not kept
    /// playing, it plays on a clock that stands still, and pauses once the first datagram, due at once, is
    /// shown: such a recording begins with one that is not logged.
    bool Open(WindowFixture& window, std::vector<std::string> paths, bool keepPlaying = true);

    std::unique_ptr<QTemporaryDir> state_;
    std::unique_ptr<QTemporaryDir> played_;
};

void WindowPlaybackTest::init()
{
    state_ = std::make_unique<QTemporaryDir>();
    played_ = std::make_unique<QTemporaryDir>();
    QVERIFY(state_->isValid() && played_->isValid());
    qputenv("XDG_STATE_HOME", state_->path().toLocal8Bit());
}

void WindowPlaybackTest::cleanup()
{
    state_.reset();
    played_.reset();
}

bool WindowPlaybackTest::Open(WindowFixture& window, std::vector<std::string> paths, bool keepPlaying)
{
    if (!keepPlaying) {
        auto clock = std::make_shared<HeldClock>();
        window.form().Session().SetPlaybackSeams({}, [clock] { return ForwardingClock(clock); });
    }
    app::LaunchOptions options;
    options.open = playback::PlaybackRequest{std::move(paths), {}, {}};
    window.form().Launch(options);
    if (!QTest::qWaitFor([&] { return window.form().Session().Playing(); }, kPatience))
        return false;
    if (!keepPlaying) {
        if (!QTest::qWaitFor([&] { return StateOf(window).atUtc.has_value(); }, kPatience))
            return false;
        window.form().Session().Playback()->Pause();
    }
    return QTest::qWaitFor([&] { return !StateOf(window).file.empty(); }, kPatience);
}

void WindowPlaybackTest::openRecordingTakesTheSocketsRoad()
{
    WindowFixture window;
    window.form().findChild<watch::WatchDesk*>()->AddForThisRun({QStringLiteral("gold")});
    const std::string sender = "192.0.2.7:40000";
    {
        Notices notices;
        recording::Recorder recorder(Settings(played_->path()), notices.Sink());
        recorder.Record(kNoon, sender, "plain text");
        recorder.Record(kNoon + kSecond / 10, sender, LoggedDatagram("for the log"));
        recorder.Record(kNoon + kSecond / 5, sender, "/M80 Gold /Q04 rises");
        recorder.Close("Stop Listen");
    }
    const QStringList files = QDir(played_->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString file = QDir(played_->path()).filePath(files.front());

    // As the operator opens it: Ctrl+O, and the file chosen in the dialog.
    WhenOpen([&](QWidget* open) {
        auto* dialog = qobject_cast<QFileDialog*>(open);
        QVERIFY(dialog);
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QTest::keyClick(&window.form(), Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(StateOf(window).ended, kPatience);
    QTRY_COMPARE(window.ui().echoEdit->text(), QStringLiteral("/M80 Gold /Q04 rises"));

    // The closing note may come in a batch after the last datagram's.
    QTRY_COMPARE(Logged(window).size(), 2);
    const QStringList logged = Logged(window);
    QCOMPARE(logged[0], QStringLiteral("for the log"));
    QVERIFY(
        logged[1].startsWith(QStringLiteral("# closed: recording ended (Stop Listen); 3 datagrams kept")));
    QVERIFY2(window.ui().history->toPlainText().startsWith(QStringLiteral("KivoNews0: Gold")),
             qPrintable(window.ui().history->toPlainText()));
    QVERIFY(window.ui().ticker->Text().startsWith(QStringLiteral("KivoNews0: Gold")));
    QCOMPARE(window.beeps(), 1);
    QTRY_COMPARE(window.form().findChild<watch::AlertCount*>(QStringLiteral("alertCount"))->text(),
                 QStringLiteral("Alerts 1"));
    QTRY_VERIFY(Section(window.form())->Counters().startsWith(QStringLiteral("Received 3 | ")));
    // The section names what plays and where, as plain text.
    QTRY_COMPARE(Section(window.form())->Following(),
                 QStringLiteral("Played %1 to the end, at %2")
                     .arg(files.front(), searchui::LocalDateTimeText(kNoon + kSecond / 5)));

    // Nothing bound, nothing sent, nothing recorded again; the window as one that does not listen.
    QCOMPARE(window.form().Session().Listener().State(), udp::ListenerState::Closed);
    QVERIFY(!load::UdpSocketOnPort(window.port()).found);
    QVERIFY(QDir(Recordings()).entryList(QDir::Files).isEmpty());
    QVERIFY(window.ui().startButton->isEnabled());
    QVERIFY(!window.ui().stopButton->isEnabled());
    QVERIFY(window.ui().portEdit->isEnabled());
    QCOMPARE(window.form().StatusText(), QString());
}

void WindowPlaybackTest::logOptionsApplyAsToTheSocketsDatagrams()
{
    WindowFixture window;
    const std::string pairs = LoggedDatagram("a\n\n\nb");
    const std::string path = Played(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, "not logged");
        for (int i = 1; i <= 4; ++i)
            writer.Datagram(kNoon + i * kSecond, i == 3 ? LoggedDatagram("while paused") : pairs);
    }
    QVERIFY(Open(window, {path}, false));
    const Bar bar(window.form());
    const WindowControls& ui = window.ui();
    bar.step->click();
    QTRY_COMPARE(window.LogAfter(kReportLines), QStringLiteral("a\n\nb\n"));
    QTest::mouseClick(ui.lfBox, Qt::LeftButton);
    bar.step->click();
    QTRY_COMPARE(window.LogAfter(kReportLines), QStringLiteral("a\n\nb\na\n\n\nb\n"));
    QTest::mouseClick(ui.pauseBox, Qt::LeftButton);
    bar.step->click();
    QTRY_COMPARE(ui.echoEdit->text().right(12), QStringLiteral("while paused"));
    QTest::mouseClick(ui.pauseBox, Qt::LeftButton);
    QTest::mouseClick(ui.lfBox, Qt::LeftButton);
    bar.step->click();
    QTRY_COMPARE(window.LogAfter(kReportLines), QStringLiteral("a\n\nb\na\n\n\nb\na\n\nb\n"));
}

void WindowPlaybackTest::bulletinAtASoughtTimeIsInTheHistoryAndTheTicker()
{
    // An hour between datagrams, played at 1x on the real clock: nothing comes of its own in the test.
    WindowFixture window;
    const std::string path = Played(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, "/M80 First /Q04 of the day");
        for (int hour = 1; hour < 8; ++hour)
            writer.Datagram(kNoon + hour * kHour, "/M80 Hour " + std::to_string(hour));
        writer.Datagram(kNoon + 8 * kHour, "/M80 Last /Q04 of the day");
    }
    QVERIFY(Open(window, {path}));
    QTRY_VERIFY(window.ui().ticker->Text().startsWith(QStringLiteral("KivoNews0: First")));
    QCOMPARE(window.beeps(), 1);
    const Bar bar(window.form());
    QTRY_COMPARE(bar.time->text(), searchui::LocalDateTimeText(kNoon));

    // The time typed into the field, as local time.
    bar.time->setFocus();
    bar.time->selectAll();
    QTest::keyClicks(bar.time, searchui::LocalDateTimeText(kNoon + 5 * kHour));
    QTest::keyClick(bar.time, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(window.ui().ticker->Text().startsWith(QStringLiteral("KivoNews0: Hour 5")),
                             kPatience);
    QVERIFY2(window.ui().history->toPlainText().startsWith(
                 QStringLiteral("KivoNews0: Hour 5\n\nKivoNews0: First")),
             qPrintable(window.ui().history->toPlainText()));
    QCOMPARE(window.beeps(), 2);
    QTRY_COMPARE(Section(window.form())->Following(),
                 QStringLiteral("Playing %1 at %2")
                     .arg(QString::fromStdString(RecordingName(kNoon)),
                          searchui::LocalDateTimeText(kNoon + 5 * kHour)));

    // The slider, by its keys: End goes to the last datagram.
    bar.position->setFocus();
    QTest::keyClick(bar.position, Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(window.ui().ticker->Text().startsWith(QStringLiteral("KivoNews0: Last")),
                             kPatience);
    QVERIFY(window.ui().history->toPlainText().startsWith(QStringLiteral("KivoNews0: Last")));
    QCOMPARE(window.beeps(), 3);
    QTRY_COMPARE(bar.time->text(), searchui::LocalDateTimeText(kNoon + 8 * kHour));

    // A time that is no time is refused, said, and the field shows where the playback is.
    bar.time->setFocus();
    bar.time->selectAll();
    QTest::keyClicks(bar.time, QStringLiteral("soon"));
    QTest::keyClick(bar.time, Qt::Key_Return);
    QVERIFY(Section(window.form())->Notice().startsWith(QStringLiteral("'soon' is no time")));
    QCOMPARE(bar.time->text(), searchui::LocalDateTimeText(kNoon + 8 * kHour));
}

void WindowPlaybackTest::pauseHoldsTheLogStill()
{
    WindowFixture window;
    // The test moves the playback's time: nothing is due until it does.
    auto clock = std::make_shared<HeldClock>();
    window.form().Session().SetPlaybackSeams({}, [clock] { return ForwardingClock(clock); });
    const std::string path = Played(RecordingName(kNoon));
    constexpr int kDatagrams = 60;
    constexpr std::int64_t kGap = kSecond / 5;
    {
        RecordingWriter writer(path);
        for (int i = 0; i < kDatagrams; ++i)
            writer.Datagram(kNoon + i * kGap, LoggedDatagram("entry " + std::to_string(i)));
    }
    const auto entries = [](int count) {
        QStringList wanted;
        for (int i = 0; i < count; ++i)
            wanted << QStringLiteral("entry %1").arg(i);
        return wanted;
    };
    QVERIFY(Open(window, {path}));
    QTRY_COMPARE_WITH_TIMEOUT(Logged(window), entries(1), kPatience);
    clock->Advance(std::chrono::microseconds(kGap));
    QTRY_COMPARE_WITH_TIMEOUT(Logged(window), entries(2), kPatience);

    const Bar bar(window.form());
    QCOMPARE(bar.play->text(), QStringLiteral("Pause"));
    bar.play->click();
    QVERIFY(!StateOf(window).playing);
    QTRY_COMPARE(bar.play->text(), QStringLiteral("Play"));
    QTRY_VERIFY(Section(window.form())->Following().startsWith(QStringLiteral("Paused in ")));
    // Ten seconds of the recording fall due while paused; a player that went on would show fifty entries.
    clock->Advance(std::chrono::microseconds(50 * kGap));
    QTest::qWait(100);
    QCOMPARE(Logged(window), entries(2));
    // A step shows the one after where the pause came, and no other.
    bar.step->click();
    QTRY_COMPARE_WITH_TIMEOUT(Logged(window), entries(3), kPatience);

    // Ctrl+P plays on from there, at the recording's pace again: the next is due a gap after the player
    // plays on, which it has once it waits for that.
    const std::uint64_t looks = clock->Looks();
    QTest::keyClick(&window.form(), Qt::Key_P, Qt::ControlModifier);
    QTRY_COMPARE(bar.play->text(), QStringLiteral("Pause"));
    QTRY_VERIFY_WITH_TIMEOUT(clock->Looks() > looks, kPatience);
    clock->Advance(std::chrono::microseconds(kGap));
    QTRY_COMPARE_WITH_TIMEOUT(Logged(window), entries(4), kPatience);
    clock->Advance(std::chrono::microseconds(2 * kGap));
    QTRY_COMPARE_WITH_TIMEOUT(Logged(window), entries(6), kPatience);
}

void WindowPlaybackTest::speedChangesTheSpacing()
{
    WindowFixture window;
    auto clock = std::make_shared<FakeClock>();
    window.form().Session().SetPlaybackSeams({}, [clock] { return ForwardingClock(clock); });
    const std::string path = Played(RecordingName(kNoon));
    const std::vector<std::int64_t> gaps = {kSecond, 2 * kSecond, kSecond / 2, 10 * kSecond};
    {
        RecordingWriter writer(path);
        std::int64_t at = kNoon;
        writer.Datagram(at, LoggedDatagram("0"));
        for (std::size_t i = 0; i < gaps.size(); ++i)
            writer.Datagram(at += gaps[i], LoggedDatagram(std::to_string(i + 1)));
    }
    QVERIFY(Open(window, {path}));
    QTRY_VERIFY_WITH_TIMEOUT(StateOf(window).ended, kPatience);
    QTRY_COMPARE(Logged(window).size(), int(gaps.size() + 1));

    // Spaced as recorded at 1x, a quarter of it at 4x, as the speed box is chosen by its keys.
    const Bar bar(window.form());
    QCOMPARE(bar.speed->currentText(), QStringLiteral("1x"));
    bar.speed->setFocus();
    QTest::keyClick(bar.speed, Qt::Key_Down);
    QTest::keyClick(bar.speed, Qt::Key_Down);
    QTRY_COMPARE(StateOf(window).speed, 4.0);
    QCOMPARE(bar.speed->currentText(), QStringLiteral("4x"));
    bar.position->setFocus();
    QVERIFY(bar.position->isEnabled());
    QTest::keyClick(bar.position, Qt::Key_Home);
    bar.play->click();
    QTRY_VERIFY_WITH_TIMEOUT(StateOf(window).ended && Logged(window).size() == int(2 * (gaps.size() + 1)),
                             kPatience);

    const std::vector<std::int64_t> waits = clock->Waits();
    QCOMPARE(waits.size(), 2 * gaps.size());
    for (std::size_t i = 1; i < gaps.size(); ++i) {
        QCOMPARE(waits[i] - waits[i - 1], gaps[i]);
        QCOMPARE(waits[gaps.size() + i] - waits[gaps.size() + i - 1], gaps[i] / 4);
    }
}

void WindowPlaybackTest::stepShowsExactlyOneDatagram()
{
    WindowFixture window;
    const std::string path = Played(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, "not logged");
        for (int i = 1; i <= 5; ++i)
            writer.Datagram(kNoon + i * kSecond, LoggedDatagram("step " + std::to_string(i)));
    }
    QVERIFY(Open(window, {path}, false));
    const Bar bar(window.form());
    QTest::qWait(100);
    QVERIFY(Logged(window).isEmpty());
    for (int i = 0; i < 3; ++i) {
        // Alt+N, the Next button's key.
        QTest::keyClick(&window.form(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(Logged(window).size(), i + 1);
        QTest::qWait(100);
        QCOMPARE(Logged(window).size(), i + 1);
        QCOMPARE(Logged(window).back(), QStringLiteral("step %1").arg(i + 1));
        QCOMPARE(bar.play->text(), QStringLiteral("Play"));
    }
    QTRY_COMPARE(bar.time->text(), searchui::LocalDateTimeText(kNoon + 3 * kSecond));
}

void WindowPlaybackTest::notesAndPassedOverLinesShowInTheLog()
{
    WindowFixture window;
    // Five minutes of silence in the recording take no time here.
    auto clock = std::make_shared<FakeClock>();
    window.form().Session().SetPlaybackSeams({}, [clock] { return ForwardingClock(clock); });
    const std::string name = RecordingName(kNoon);
    const std::string path = Played(name);
    const std::string drops = recording::SystemDropsNote(3, 41);
    const std::string notKept = recording::NotKeptNote(2, "No space left on device");
    const std::string silence = recording::SilenceNote(kNoon, kNoon + 300 * kSecond, false);
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, LoggedDatagram("first"));
        writer.Note(drops);
        writer.Note(notKept);
        writer.Note(silence);
        writer.Raw("an \\q escape that is none\n");
        writer.Datagram(kNoon + 300 * kSecond, LoggedDatagram("second"));
        writer.Raw("\\@ 2025-12-15T12:05:0");
    }
    QVERIFY(Open(window, {path}));
    QTRY_VERIFY_WITH_TIMEOUT(StateOf(window).ended, kPatience);
    const QString passedOver =
        QStringLiteral("# a damaged line of %1 was passed over: line ").arg(QString::fromStdString(name));
    QTRY_COMPARE(Logged(window).size(), 7);
    const QStringList logged = Logged(window);
    QCOMPARE(logged[0], QStringLiteral("first"));
    QCOMPARE(logged[1], QStringLiteral("# ") + QString::fromStdString(drops));
    QCOMPARE(logged[2], QStringLiteral("# ") + QString::fromStdString(notKept));
    QCOMPARE(logged[3], QStringLiteral("# ") + QString::fromStdString(silence));
    QVERIFY2(logged[4].startsWith(passedOver + QStringLiteral("7, ")), qPrintable(logged[4]));
    QCOMPARE(logged[5], QStringLiteral("second"));
    QCOMPARE(logged[6],
             passedOver + QStringLiteral("10: the last line has no line end: cut off while being written"));
    QTRY_VERIFY(Section(window.form())->Counters().endsWith(QStringLiteral("| Dropped 3")));
}

void WindowPlaybackTest::commandLineOpensAFolderOfTwoDaysFromATime()
{
    // The real recorder over midnight: two files, the first closed for the new day.
    const std::int64_t beforeMidnight = kNoon + 12 * kHour - 2 * kSecond;
    {
        Notices notices;
        recording::Recorder recorder(Settings(played_->path()), notices.Sink());
        for (int i = 0; i < 4; ++i)
            recorder.Record(beforeMidnight + i * kSecond, "192.0.2.9:1",
                            LoggedDatagram("day " + std::to_string(i)));
        recorder.Close("Stop Listen");
    }
    const QStringList files = QDir(played_->path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);

    const auto parsed = app::ParseCommandLine(
        {QStringLiteral("--open"), played_->path(), QStringLiteral("--since"),
         searchui::LocalDateTimeText(beforeMidnight + kSecond), QStringLiteral("--no-record")});
    const auto* options = std::get_if<app::LaunchOptions>(&parsed);
    QVERIFY(options && options->open);
    WindowFixture window;
    auto clock = std::make_shared<FakeClock>();
    window.form().Session().SetPlaybackSeams({}, [clock] { return ForwardingClock(clock); });
    window.form().Launch(*options);
    QTRY_VERIFY_WITH_TIMEOUT(window.form().Session().Playing() && StateOf(window).ended, kPatience);
    QTRY_COMPARE(Logged(window).size(), 5);
    const QStringList logged = Logged(window);
    QCOMPARE(logged[0], QStringLiteral("day 1"));
    QCOMPARE(logged[1], QStringLiteral("# ") +
                            QString::fromStdString(recording::RotationNote(recording::FileEnd::NewDay)));
    QCOMPARE(logged[2], QStringLiteral("day 2"));
    QCOMPARE(logged[3], QStringLiteral("day 3"));
    QVERIFY(logged[4].startsWith(QStringLiteral("# closed: recording ended (Stop Listen)")));
    QTRY_VERIFY(Section(window.form())->Following().contains(files[1]));
    // Played at the pace they came, a second apart.
    QCOMPARE(clock->Waits().size(), std::size_t(2));
}

void WindowPlaybackTest::barIsReachedByTabAndNamedForAScreenReader()
{
    WindowFixture window;
    const Bar bar(window.form());
    QVERIFY(bar.bar);
    // A first run looks as designed: no bar, and the log reaches down to the status bar.
    QVERIFY(bar.bar->isHidden());
    const QRect designed = window.ui().bottomPanel->geometry();

    const std::string path = Played(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, "one");
        writer.Datagram(kNoon + kHour, "two");
    }
    QVERIFY(Open(window, {path}));
    QTRY_VERIFY(bar.bar->isVisible());
    QTRY_VERIFY(window.ui().bottomPanel->geometry().height() < designed.height());
    // The slider once the recordings' times are known.
    QTRY_VERIFY(bar.position->isEnabled());
    QVERIFY(bar.bar->geometry().bottom() < window.ui().statusBar->geometry().top());

    // After the log, Tab reaches every control of the bar, in order.
    window.ui().trafficLog->setFocus();
    const QList<QWidget*> order = {bar.play, bar.step, bar.speed, bar.position, bar.time, bar.close};
    for (QWidget* control : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), control);
    }

    // Each named for a screen reader by its caption, and the bar by what it is.
    QAccessibleInterface* barInterface = QAccessible::queryAccessibleInterface(bar.bar);
    QVERIFY(barInterface);
    QCOMPARE(barInterface->text(QAccessible::Name), QStringLiteral("Playback"));
    const std::pair<QWidget*, QString> named[] = {
        {bar.play, bar.play->text()},
        {bar.step, bar.step->text()},
        {bar.position, QStringLiteral("Position")},
        {bar.time, QStringLiteral("Time")},
        {bar.close, bar.close->text()},
    };
    for (const auto& [control, caption] : named) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(interface);
        QVERIFY2(interface->text(QAccessible::Name).contains(Plain(caption)),
                 qPrintable(interface->text(QAccessible::Name) + " / " + caption));
        QVERIFY(!interface->text(QAccessible::Description).isEmpty());
    }
    // A combo box's name on Linux is its value, as Qt has it; the caption before it labels it.
    for (QWidget* labelled : {static_cast<QWidget*>(bar.speed), static_cast<QWidget*>(bar.time)}) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(labelled);
        QStringList labels;
        for (const auto& [label, relation] : interface->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        QCOMPARE(labels.size(), 1);
        QVERIFY2(Plain(labels.front()) ==
                     (labelled == bar.speed ? QStringLiteral("Speed") : QStringLiteral("Time")),
                 qPrintable(labels.front()));
    }

    // Closed, the bar goes, and the window looks as designed again.
    bar.close->setFocus();
    QTest::keyClick(bar.close, Qt::Key_Space);
    QTRY_VERIFY(!window.form().Session().Playing());
    QVERIFY(bar.bar->isHidden());
    QTRY_COMPARE(window.ui().bottomPanel->geometry(), designed);
    QCOMPARE(Section(window.form())->Following(), QString());
    QVERIFY(!bar.bar->isAncestorOf(QApplication::focusWidget()));
}

void WindowPlaybackTest::startFollowAndOpenEndEachOther()
{
    WindowFixture window;
    const std::string path = Played(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, "recorded");
        writer.Datagram(kNoon + kHour, "an hour on");
    }
    const Bar bar(window.form());
    // Start ends the playback: the window listens, and the bar goes.
    QVERIFY(Open(window, {path}));
    QVERIFY(window.Start());
    QVERIFY(!window.form().Session().Playing());
    QVERIFY(bar.bar->isHidden());
    QVERIFY(window.Deliver("through the socket"));

    // Open while listening stops listening, as Stop Listen does; the window's recording says why.
    QVERIFY(Open(window, {path}));
    QCOMPARE(window.form().Session().Listener().State(), udp::ListenerState::Closed);
    QVERIFY(window.ui().startButton->isEnabled());
    QVERIFY(!window.ui().stopButton->isEnabled());
    QCOMPARE(window.form().StatusText(), QString());
    QVERIFY(window.AwaitRecordingsClosed());
    const QStringList recorded = QDir(Recordings()).entryList(QDir::Files);
    QCOMPARE(recorded.size(), 1);
    QFile file(QDir(Recordings()).filePath(recorded.front()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().endsWith(QByteArray::fromStdString(
        feed::NoteLine(recording::EndNote("Open Recording was chosen", 1, 0)) + '\n')));

    // Follow ends the playback, and Open ends following.
    QAction* follow = WindowAction(window.form(), "followRecordings");
    follow->trigger();
    QVERIFY(window.form().Session().Following());
    QVERIFY(!window.form().Session().Playing());
    QVERIFY(bar.bar->isHidden());
    QVERIFY(Open(window, {path}));
    QVERIFY(!window.form().Session().Following());
    QVERIFY(!follow->isChecked());
    QTRY_VERIFY(Section(window.form())->Following().startsWith(QStringLiteral("Playing ")));
    // The log's and the history's menus offer it.
    QVERIFY(WindowAction(window.form(), "openRecording"));
}

void WindowPlaybackTest::nothingToPlayIsSaid()
{
    WindowFixture window;
    const std::string missing = Played("gone.feed");
    app::LaunchOptions options;
    options.open = playback::PlaybackRequest{{missing}, {}, {}};
    window.form().Launch(options);
    QTRY_COMPARE_WITH_TIMEOUT(Section(window.form())->Following(), QStringLiteral("Nothing to play"),
                              kPatience);
    // The end may be known before the batch that says why is taken.
    const QString why = QString::fromStdString(missing + " cannot be read: ");
    QTRY_VERIFY2(Section(window.form())->Notice().startsWith(why),
                 qPrintable(Section(window.form())->Notice()));
    QVERIFY(Logged(window).isEmpty());
}

QTEST_MAIN(WindowPlaybackTest)
#include "tst_window_playback.moc"
