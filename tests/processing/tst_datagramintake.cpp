/*
 * Passes single datagrams to feed::HandleDatagram and checks which calls it makes on its views,
 * with what text and in what order. A recording implementation of the views answers the handler's
 * two questions from plain flags and turns the other calls into strings. These are joined into one
 * line of text and compared with the row's expected line. Each row gets a fresh recorder with its
 * flags set before the call, so no row depends on another.
 */
#include "DatagramIntake.h"

#include <QTest>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Records what the handler asks of the window, in order.
class RecordingViews : public feed::DatagramViews {
public:
    // This flag and the next are the answers the handler gets. Asking for them leaves no trace in
    // calls, so the rows do not pin down when or how often it asks.
    bool keepPairs = false;
    bool paused = false;
    std::vector<std::string> calls;

    void ShowBulletin(const std::string& bulletin) override { calls.push_back("bulletin:" + bulletin); }
    void Echo(std::string_view datagram) override { calls.push_back("echo:" + std::string(datagram)); }
    bool KeepLineFeedPairs() const override { return keepPairs; }
    bool LogPaused() const override { return paused; }
    void AddToLog(std::string_view entry) override { calls.push_back("log:" + std::string(entry)); }
};

// A datagram with `mark` at character 47 and `tail` from character 48 on.
std::string Datagram(char mark, const std::string& tail)
{
    // 46 dots put the mark at character 47, counted from one.
    return std::string(46, '.') + mark + tail;
}

QByteArray Joined(const std::vector<std::string>& calls)
{
    // A bar follows every call, the last one too. One call with empty text reads "echo:|", while
    // no call at all gives an empty result.
    QByteArray joined;
    for (const std::string& call : calls)
        joined += QByteArray(call.data(), qsizetype(call.size())) + '|';
    return joined;
}

} // namespace

class DatagramIntakeTest : public QObject {
    Q_OBJECT

private slots:
    void handlesEachDatagramInOrder_data();
    void handlesEachDatagramInOrder();
};

void DatagramIntakeTest::handlesEachDatagramInOrder_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("keepPairs");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QByteArray>("calls");

    // Halved, the eight line feeds become four and the text is 46 + 1 + 4 + 3 = 54 characters, so
    // nothing is left at 56. Kept, they fill 48 to 55 and ABC starts at 56.
    const std::string eightLf = Datagram('!', std::string(8, '\n') + "ABC");
    // The digits fill characters 48 to 55, so the logged part starts at x. Of the three line feeds
    // two merge into one and the third stays, which leaves two.
    const std::string tripleLf = Datagram('!', "12345678" + "x\n\n\ny"s);
    auto row = [](const char* name, const std::string& datagram, bool keepPairs, bool paused, const QByteArray& calls) {
        QTest::newRow(name) << QByteArray(datagram.data(), qsizetype(datagram.size())) << keepPairs << paused << calls;
    };
    row("no marker: echo only", "hello", false, false, "echo:hello|");
    row("empty datagram empties the echo", "", false, false, "echo:|");
    // 42 letters and the four characters after them make 46, one short of the gate, so no log call
    // follows.
    row("bulletin before echo, 46 characters", std::string(42, 'a') + "/M80", false, false,
        "bulletin:KivoNews0:|echo:" + QByteArray(42, 'a') + "/M80|");
    // Nothing stands at character 56, yet an empty entry is logged. That differs from the rows
    // below, where the log is not called at all.
    row("exactly 47 characters ending in the marker logs an empty line", Datagram('!', ""), false, false,
        "echo:" + QByteArray(46, '.') + "!|log:|");
    row("marker at 46 is not the gate", std::string(45, '.') + "!.", false, false,
        "echo:" + QByteArray(45, '.') + "!.|");
    row("marker at 48 is not the gate", std::string(47, '.') + "!", false, false,
        "echo:" + QByteArray(47, '.') + "!|");
    row("eight line feeds halve and end the text early", eightLf, false, false,
        "echo:" + QByteArray(eightLf.data(), qsizetype(eightLf.size())) + "|log:|");
    row("LF keeps the pairs and the tail starts at 56", eightLf, true, false,
        "echo:" + QByteArray(eightLf.data(), qsizetype(eightLf.size())) + "|log:ABC|");
    row("three line feeds become two", tripleLf, false, false,
        "echo:" + QByteArray(tripleLf.data(), qsizetype(tripleLf.size())) + "|log:x\n\ny|");
    row("pause drops the tail but not the echo", Datagram('!', "12345678tail"), false, true,
        "echo:" + QByteArray(46, '.') + "!12345678tail|");
    // The mark is at 47 as received, and the gate opens. Once the pair has become one line feed
    // the mark is at 46, the digits at 47 to 54 and the t at 55, so the tail from 56 on is "ail".
    // The gate therefore looks at the text before halving and the cut is made after it.
    const std::string pairBeforeGate = "\n\n" + std::string(44, '.') + "!" + "12345678" + "tail";
    row("a pair before the gate shifts the tail by one", pairBeforeGate, false, false,
        "echo:" + QByteArray(pairBeforeGate.data(), qsizetype(pairBeforeGate.size())) + "|log:ail|");
}

void DatagramIntakeTest::handlesEachDatagramInOrder()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, keepPairs);
    QFETCH(bool, paused);
    QFETCH(QByteArray, calls);
    RecordingViews views;
    views.keepPairs = keepPairs;
    views.paused = paused;
    feed::HandleDatagram(std::string_view(datagram.constData(), std::size_t(datagram.size())), views);
    QCOMPARE(Joined(views.calls), calls);
}

// No application object is created; the recorder is a plain class and needs none.
QTEST_APPLESS_MAIN(DatagramIntakeTest)
#include "tst_datagramintake.moc"
