#include "feed/DatagramOutcome.h"
#include "tests/support/ByteText.h"

#include <QTest>

#include <string>

using namespace std::string_literals;

namespace {

// A datagram with `mark` at character 47 and `tail` from character 48 on.
std::string Datagram(char mark, const std::string& tail)
{
    return std::string(46, '.') + mark + tail;
}

// What the outcome says, in one value that a table row can hold: "bulletin|log entry", with "-" for no
// log entry.
QByteArray Described(const feed::DatagramOutcome& outcome)
{
    return AsBytes(outcome.bulletin) + '|' +
           (outcome.logEntry ? AsBytes(*outcome.logEntry) : QByteArray("-"));
}

} // namespace

class DatagramOutcomeTest : public QObject {
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
};

void DatagramOutcomeTest::outcome_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("keepPairs");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QByteArray>("expected");

    auto row = [](const char* name, const std::string& datagram, bool keepPairs, bool paused,
                  const QByteArray& expected) {
        QTest::newRow(name) << AsBytes(datagram) << keepPairs << paused << expected;
    };
    row("no marker: nothing", "hello", false, false, "|-");
    row("empty datagram: nothing", "", false, false, "|-");
    row("bulletin in 46 characters, no log entry", std::string(42, 'a') + "/M80", false, false,
        "KivoNews0:|-");
    row("exactly 47 characters ending in the marker logs an empty line", Datagram('!', ""), false, false,
        "|");
    row("marker at 46 is not the gate", std::string(45, '.') + "!.", false, false, "|-");
    row("marker at 48 is not the gate", std::string(47, '.') + "!", false, false, "|-");
    const std::string eightLf = Datagram('!', std::string(8, '\n') + "ABC");
    row("eight line feeds halve and end the text early", eightLf, false, false, "|");
    row("LF keeps the pairs and the tail starts at 56", eightLf, true, false, "|ABC");
    row("three line feeds become two", Datagram('!', "12345678" + "x\n\n\ny"s), false, false, "|x\n\ny");
    row("LF keeps all three", Datagram('!', "12345678" + "x\n\n\ny"s), true, false, "|x\n\n\ny");
    row("pause drops the tail", Datagram('!', "12345678tail"), false, true, "|-");
    row("pause keeps the bulletin", Datagram('!', "12345678/M81 x"), false, true, "KivoNews1: x|-");
    row("a pair before the gate shifts the tail by one", "\n\n" + std::string(44, '.') + "!12345678tail",
        false, false, "|ail");
    row("bulletin and log entry from one datagram", Datagram('!', "12345678/M80 y"), false, false,
        "KivoNews0: y|/M80 y");
}

void DatagramOutcomeTest::outcome()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, keepPairs);
    QFETCH(bool, paused);
    QFETCH(QByteArray, expected);
    QCOMPARE(Described(feed::HandleDatagram(AsView(datagram), {keepPairs, paused})), expected);
}

QTEST_APPLESS_MAIN(DatagramOutcomeTest)
#include "tst_datagramoutcome.moc"
