#include "feed/TextRules.h"
#include "tests/support/ByteText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestDatagramRules : public QObject {
    Q_OBJECT

private slots:
    void hasLogMarker_data();
    void hasLogMarker();
    void logMarkerPastTheEndIsNotRead();
    void reduceLineFeeds_data();
    void reduceLineFeeds();
    void cutLogTail_data();
    void cutLogTail();
    void logTailAfterReduction_data();
    void logTailAfterReduction();
};

namespace {

// A text of `length` dots with "!" at the 1-based `position`.
QByteArray WithBang(qsizetype length, qsizetype position)
{
    QByteArray text(length, '.');
    text[position - 1] = '!';
    return text;
}

} // namespace

void TestDatagramRules::hasLogMarker_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("marked");

    QTest::newRow("empty datagram") << QByteArray() << false;
    QTest::newRow("46 characters ending in !") << WithBang(46, 46) << false;
    QTest::newRow("47 characters ending in !") << WithBang(47, 47) << true;
    QTest::newRow("! at 46 only") << WithBang(60, 46) << false;
    QTest::newRow("! at 47") << WithBang(60, 47) << true;
    QTest::newRow("! at 48 only") << WithBang(60, 48) << false;
    QTest::newRow("other byte at 47") << QByteArray(60, '?') << false;
}

void TestDatagramRules::hasLogMarker()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, marked);

    QCOMPARE(feed::HasLogMarker(AsView(datagram)), marked);
}

void TestDatagramRules::logMarkerPastTheEndIsNotRead()
{
    const QByteArray buffer = WithBang(47, 47);
    QVERIFY(!feed::HasLogMarker(AsView(buffer).substr(0, 46)));
}

void TestDatagramRules::reduceLineFeeds_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("reduced");

    QTest::newRow("one line feed stays") << "a\nb"_ba
                                         << "a\nb"_ba;
    QTest::newRow("two become one") << "a\n\nb"_ba
                                    << "a\nb"_ba;
    QTest::newRow("three become two") << "a\n\n\nb"_ba
                                      << "a\n\nb"_ba;
    QTest::newRow("four become two") << "a\n\n\n\nb"_ba
                                     << "a\n\nb"_ba;
    QTest::newRow("five become three") << "a\n\n\n\n\nb"_ba
                                       << "a\n\n\nb"_ba;
    QTest::newRow("carriage returns are not line feeds") << "\r\n\r\n"_ba
                                                         << "\r\n\r\n"_ba;
    QTest::newRow("pair after a NUL stays") << "\n\n\0\n\n"_ba
                                            << "\n\0\n\n"_ba;
    QTest::newRow("empty datagram") << QByteArray() << QByteArray();
}

void TestDatagramRules::reduceLineFeeds()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, reduced);

    QCOMPARE(AsBytes(feed::ReduceLineFeeds(AsView(datagram))), reduced);
}

void TestDatagramRules::cutLogTail_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("tail");

    // First and last characters of the tail are marked so a shifted window shows.
    const QByteArray tail512 = "B"_ba + QByteArray(510, 'm') + "E"_ba;

    QTest::newRow("shorter than 56 gives nothing") << QByteArray(55, '.') << QByteArray();
    QTest::newRow("56 characters give the last") << QByteArray(55, '.') + "T"_ba
                                                 << "T"_ba;
    QTest::newRow("shorter than 567 gives the rest") << QByteArray(55, '.') + "rest"_ba
                                                     << "rest"_ba;
    QTest::newRow("567 characters give 56 to 567") << QByteArray(55, '.') + tail512 << tail512;
    QTest::newRow("700 characters give 56 to 567")
        << QByteArray(55, '.') + tail512 + QByteArray(133, '.') << tail512;
    QTest::newRow("NUL in the tail is kept") << QByteArray(55, '.') + "a\0b"_ba
                                             << "a\0b"_ba;
}

void TestDatagramRules::cutLogTail()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, tail);

    QCOMPARE(AsBytes(feed::CutLogTail(AsView(datagram))), tail);
}

void TestDatagramRules::logTailAfterReduction_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("reducedTail");
    QTest::addColumn<QByteArray>("unreducedTail");

    QTest::newRow("eight line feeds before the tail pull it out of reach")
        << WithBang(47, 47) + QByteArray(8, '\n') + "ABC"_ba << QByteArray() << "ABC"_ba;
    QTest::newRow("pair before the marker moves the tail one further")
        << "\n\n"_ba + WithBang(53, 45) + "xyz"_ba
        << "yz"_ba
        << "xyz"_ba;
    QTest::newRow("three line feeds in the tail") << WithBang(55, 47) + "a\n\n\nb"_ba
                                                  << "a\n\nb"_ba
                                                  << "a\n\n\nb"_ba;
}

void TestDatagramRules::logTailAfterReduction()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, reducedTail);
    QFETCH(QByteArray, unreducedTail);

    QVERIFY(feed::HasLogMarker(AsView(datagram)));
    QCOMPARE(AsBytes(feed::CutLogTail(feed::ReduceLineFeeds(AsView(datagram)))), reducedTail);
    QCOMPARE(AsBytes(feed::CutLogTail(AsView(datagram))), unreducedTail);
}

QTEST_APPLESS_MAIN(TestDatagramRules)
#include "tst_datagramrules.moc"
