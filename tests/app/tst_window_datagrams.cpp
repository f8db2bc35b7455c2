// Received datagrams through a real socket: the echo, the traffic log and its options, the status
// line, and bulletins in the ticker and the history.

#include "tests/app/WindowFixture.h"
#include "ticker/Ticker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <string>

using app::MainWindow;

using namespace std::string_literals;

class WindowDatagramsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void echoesEveryDatagramAsPlainText_data();
    void echoesEveryDatagramAsPlainText();
    void logsTailsOfMarkedDatagrams();
    void oversizeDatagramIsDiscardedWithAnError();
    void nextDatagramClearsTheStatusLine();
    void optionsAreReadForEveryDatagram();
    void optionClicksSetTheHiddenEditsWrap();
    void logAtItsCapTrimsOneLinePerEntry();
    void bulletinsReachTickerHistoryAndBeep();

private:
    // Owns the window under test; set between init() and cleanup(), null otherwise.
    std::unique_ptr<WindowFixture> fixture_;
};

void WindowDatagramsTest::init()
{
    fixture_ = std::make_unique<WindowFixture>();
    // Qt Test skips the test function when init() fails, so no test body runs against a window
    // that is not listening.
    QVERIFY(fixture_->Start());
}

void WindowDatagramsTest::cleanup()
{
    fixture_.reset();
}

void WindowDatagramsTest::echoesEveryDatagramAsPlainText_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("echo");
    QTest::newRow("text") << QByteArray("wait, news") << QStringLiteral("wait, news");
    // The box holds a placeholder text at start-up, so an empty echo shows that a datagram of zero
    // bytes was handled and not passed over.
    QTest::newRow("empty datagram empties the box") << QByteArray() << QString();
    QTest::newRow("markup") << QByteArray("<b>x</b><img src=y>") << QStringLiteral("<b>x</b><img src=y>");
    // The length 8 is needed because the bytes hold a NUL, at which a plain C string would end.
    // NUL, CR, LF and tab come back as U+2400, U+240D, U+240A and U+2409, so eight bytes give
    // eight characters.
    QTest::newRow("controls visible, nothing cut")
        << QByteArray("a\0b\r\nc\td", 8) << QString::fromUtf16(u"a\u2400b\u240D\u240Ac\u2409d");
    QTest::newRow("1024 bytes whole") << QByteArray(1024, 'z') << QString(1024, u'z');
}

void WindowDatagramsTest::echoesEveryDatagramAsPlainText()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, echo);
    // The view carries its size, so bytes after a NUL are sent too.
    QVERIFY(fixture_->Deliver(std::string_view(datagram.constData(), std::size_t(datagram.size()))));
    QCOMPARE(fixture_->ui().echoEdit->text(), echo);
    QCOMPARE(fixture_->form().StatusText(), QString());
    QCOMPARE(fixture_->LogAfter(kReportLines), QString());
}

void WindowDatagramsTest::logsTailsOfMarkedDatagrams()
{
    // Four datagrams give three entries. The second has "?" as its 47th byte and leaves nothing in
    // the log, the third has its 600 characters cut to 512, and the last keeps what follows its
    // NUL, which needs the s suffix to get into the string at all.
    QVERIFY(fixture_->Deliver(LoggedDatagram("first <i>entry</i>")));
    QVERIFY(fixture_->Deliver(std::string(46, '.') + "?" + std::string(20, 'x')));
    QVERIFY(fixture_->Deliver(LoggedDatagram(std::string(600, 'y'))));
    QVERIFY(fixture_->Deliver(LoggedDatagram("nul\0inside"s)));
    QCOMPARE(fixture_->LogAfter(kReportLines), QStringLiteral("first <i>entry</i>\n") + QString(512, u'y') +
                                                   QString::fromUtf16(u"\nnul\u2400inside\n"));
}

void WindowDatagramsTest::oversizeDatagramIsDiscardedWithAnError()
{
    // The subtraction leaves 55 bytes for what LoggedDatagram puts around the 970 characters, 1025
    // in total: one more than the 1024 bytes that still arrive whole. The echo is emptied, not
    // left at its old text.
    QVERIFY(fixture_->Deliver(LoggedDatagram(std::string(1025 - 55, 'o'))));
    QCOMPARE(fixture_->ui().echoEdit->text(), QString());
    QCOMPARE(fixture_->form().StatusText(), QStringLiteral("Message too long"));
    QCOMPARE(fixture_->LogAfter(kReportLines), QString());
}

void WindowDatagramsTest::nextDatagramClearsTheStatusLine()
{
    // Start() in init() has left its own text here, so the first delivery has something to clear.
    // The second half repeats this with an error text.
    QVERIFY(!fixture_->form().StatusText().isEmpty());
    QVERIFY(fixture_->Deliver("x"));
    QCOMPARE(fixture_->form().StatusText(), QString());
    QVERIFY(fixture_->Deliver(std::string(2000, 'o')));
    QCOMPARE(fixture_->form().StatusText(), QStringLiteral("Message too long"));
    QVERIFY(fixture_->Deliver("y"));
    QCOMPARE(fixture_->form().StatusText(), QString());
}

void WindowDatagramsTest::optionsAreReadForEveryDatagram()
{
    const WindowControls& ui = fixture_->ui();
    // Three line feeds tell the two settings apart: with "LF" unchecked a pair becomes one,
    // leaving two, and with it checked all three stay.
    const std::string pairs = LoggedDatagram("a\n\n\nb");
    QVERIFY(fixture_->Deliver(pairs));
    QTest::mouseClick(ui.lfBox, Qt::LeftButton);
    QVERIFY(fixture_->Deliver(pairs));
    QTest::mouseClick(ui.pauseBox, Qt::LeftButton);
    QVERIFY(fixture_->Deliver(LoggedDatagram("while paused")));
    // Pausing holds back the log but not the echo. The echo shows the whole datagram, so just its
    // last 12 characters, the length of "while paused", are compared.
    QCOMPARE(ui.echoEdit->text().right(12), QStringLiteral("while paused"));
    QTest::mouseClick(ui.pauseBox, Qt::LeftButton);
    QVERIFY(fixture_->Deliver(LoggedDatagram("resumed")));
    QCOMPARE(fixture_->LogAfter(kReportLines), QStringLiteral("a\n\nb\na\n\n\nb\nresumed\n"));
}

void WindowDatagramsTest::optionClicksSetTheHiddenEditsWrap()
{
    const WindowControls& ui = fixture_->ui();
    QCOMPARE(ui.hiddenEdit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // A click on "Pause" reads "LF", which is unchecked: wrap goes off, also the first time.
    QTest::mouseClick(ui.pauseBox, Qt::LeftButton);
    QCOMPARE(ui.hiddenEdit->lineWrapMode(), QPlainTextEdit::NoWrap);
    QTest::mouseClick(ui.lfBox, Qt::LeftButton);
    QCOMPARE(ui.hiddenEdit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(ui.hiddenEdit->isHidden());
}

void WindowDatagramsTest::logAtItsCapTrimsOneLinePerEntry()
{
    const WindowControls& ui = fixture_->ui();
    QString lines;
    for (int i = 0; i < 10001; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    ui.trafficLog->setPlainText(lines);
    QVERIFY(fixture_->Deliver(LoggedDatagram("newest")));
    const QStringList log = fixture_->LogLines();
    QCOMPARE(log.size(), 10002);
    QCOMPARE(log.first(), QStringLiteral("line 1"));
    QCOMPARE(log.at(10000), QStringLiteral("newest"));
}

void WindowDatagramsTest::bulletinsReachTickerHistoryAndBeep()
{
    const WindowControls& ui = fixture_->ui();
    QCOMPARE(ui.ticker->Text(), QStringLiteral("..."));

    QVERIFY(fixture_->Deliver("/M80 one"));
    QVERIFY(fixture_->Deliver("no marker here"));
    QVERIFY(fixture_->Deliver("/M81 two"));
    // The newest bulletin comes first, with a blank line after it. The datagram without a marker
    // adds no entry and no beep, hence two beeps for three deliveries.
    QCOMPARE(ui.history->toPlainText(), QStringLiteral("KivoNews1: two\n\nKivoNews0: one\n\n"));
    QCOMPARE(ui.ticker->Text(), QStringLiteral("KivoNews1: two"));
    QCOMPARE(fixture_->beeps(), 2);
    QCOMPARE(ui.echoEdit->text(), QStringLiteral("/M81 two"));

    // Line feeds break the history's lines but not the ticker's text; a NUL does not end the text.
    QVERIFY(fixture_->Deliver("/M81/G57Goal\0!"s));
    // The explicit length of 18 keeps the NUL and the "!" in the expected text: 11 for
    // "KivoSports:", 1 for the line feed, 4 for "Goal" and 2 for the rest. The ticker holds the
    // raw NUL, the history its visible symbol.
    QCOMPARE(ui.ticker->Text(), QString::fromUtf16(u"KivoSports:\nGoal\u0000!", 18));
    QVERIFY(ui.history->toPlainText().startsWith(
        QString::fromUtf16(u"KivoSports:\nGoal\u2400!\n\nKivoNews1: two")));
    QCOMPARE(fixture_->beeps(), 3);
}

QTEST_MAIN(WindowDatagramsTest)
#include "tst_window_datagrams.moc"
