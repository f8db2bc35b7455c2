#include "feed/TextRules.h"
#include "tests/support/ByteText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRewriteBulletin : public QObject {
    Q_OBJECT

private slots:
    void rewriteBulletin_data();
    void rewriteBulletin();
};

void TestRewriteBulletin::rewriteBulletin_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("bulletin");

    QTest::newRow("no marker gives no bulletin") << "hello"_ba
                                                 << ""_ba;
    QTest::newRow("/M80 wins over an earlier /M81") << "ab/M81cd/M80ef"_ba
                                                    << "KivoNews0:ef"_ba;
    QTest::newRow("text before the marker is dropped") << "xx/M81 Goal"_ba
                                                       << "KivoNews1: Goal"_ba;
    QTest::newRow("marker after a NUL is still found") << "ab\0/M80 x"_ba
                                                       << "KivoNews0: x"_ba;

    QTest::newRow("separator between spaces loses them") << "/M80 A /Q04 B"_ba
                                                         << "KivoNews0: A+++B"_ba;
    QTest::newRow("separator inside a word brings spaces") << "/M80 A/Q04B"_ba
                                                           << "KivoNews0: A +++ B"_ba;
    QTest::newRow("dash separator between spaces") << "/M80 A /Q21 B"_ba
                                                   << "KivoNews0: A-B"_ba;
    QTest::newRow("deleted code between spaces joins words") << "/M80 A /Q24 B"_ba
                                                             << "KivoNews0: AB"_ba;
    QTest::newRow("every separator code") << "/M80 a/Q05b/Q06c/Q09d/Q14e/Q16f/Q22g/Q23h"_ba
                                          << "KivoNews0: a +++ b +++ c +++ d +++ e +++ f +++ g - h"_ba;
    QTest::newRow("even space runs vanish, odd ones become one") << "/M80 a  b   c    d"_ba
                                                                 << "KivoNews0: ab cd"_ba;
    QTest::newRow("two spaces after the marker vanish") << "/M80  x"_ba
                                                        << "KivoNews0:x"_ba;
    QTest::newRow("- #T1 is deleted") << "/M80 x - #T1y"_ba
                                      << "KivoNews0: x y"_ba;
    QTest::newRow("- #T1 deleted before spaces pair up") << "/M80 x - #T1 y"_ba
                                                         << "KivoNews0: xy"_ba;
    QTest::newRow("space codes") << "/M80 a/.b/,c"_ba
                                 << "KivoNews0: a b c"_ba;
    QTest::newRow("EK/, becomes a line feed before /, is seen") << "/M80EK/,x"_ba
                                                                << "KivoNews0:\nx"_ba;
    QTest::newRow("carriage return and tab become spaces, line feed stays") << "/M80\r\nline\tx"_ba
                                                                            << "KivoNews0: \nline x"_ba;

    QTest::newRow("/7121 inside a word") << "/M80 12:00/7121 Text"_ba
                                         << "KivoNews0: 12:00 UTC --- Text"_ba;
    QTest::newRow("space next to /7121 merges into its own") << "/M80 12:00 /7121 Text"_ba
                                                             << "KivoNews0: 12:00 UTC --- Text"_ba;
    QTest::newRow("adjacent /7121 codes share one space") << "/M80 a /7121/7121 b"_ba
                                                          << "KivoNews0: a UTC --- UTC --- b"_ba;
    QTest::newRow("three spaces between /7121 codes need a second collapse pass")
        << "/M80 a /7121 /7121 b"_ba
        << "KivoNews0: a UTC --- UTC --- b"_ba;

    QTest::newRow("/G57 after /M81 is the sports label") << "/M81/G57Goal"_ba
                                                         << "KivoSports:\nGoal"_ba;
    QTest::newRow("/G47 after /M81 is the upper-case sports label") << "/M81/G47GOAL"_ba
                                                                    << "KivoSPORTS:\nGOAL"_ba;
    QTest::newRow("single space keeps /G57 apart from the label") << "/M81 /G57Goal"_ba
                                                                  << "KivoNews1: /G57Goal"_ba;
    QTest::newRow("/G57 after /M80 is not relabelled") << "/M80/G57x"_ba
                                                       << "KivoNews0:/G57x"_ba;
    QTest::newRow("deleted code joins /G57 to the label") << "/M81/Q24/G57x"_ba
                                                          << "KivoSports:\nx"_ba;
    QTest::newRow("even space run joins /G57 to the label") << "/M81  /G57x"_ba
                                                            << "KivoSports:\nx"_ba;
    QTest::newRow("removed segment joins /G57 to the label") << "/M81/F04abc/T/G57x"_ba
                                                             << "KivoSports:\nx"_ba;
    QTest::newRow("every marker is labelled, also one formed by a deletion") << "/M81 /M- #T180 z"_ba
                                                                             << "KivoNews1: KivoNews0: z"_ba;
    QTest::newRow("labels apply inside the bulletin too") << "/M80 a/M81/G57b"_ba
                                                          << "KivoNews0: aKivoSports:\nb"_ba;

    QTest::newRow("segments are removed one after another") << "/M80 a/F04b/Tc/F04d/Te"_ba
                                                            << "KivoNews0: ace"_ba;
    QTest::newRow("first /F04 pairs with the first /T") << "/M80 a/F04b/F04c/Td"_ba
                                                        << "KivoNews0: ad"_ba;
    QTest::newRow("/F04 without /T stays") << "/M80 a/F04b"_ba
                                           << "KivoNews0: a/F04b"_ba;
    QTest::newRow("/T before the first /F04 stops the removal") << "/M80 /Tx/F04y/Tz"_ba
                                                                << "KivoNews0: /Tx/F04y/Tz"_ba;

    QTest::newRow("codes after a NUL stay") << "/M80\0/Q04"_ba
                                            << "KivoNews0:\0/Q04"_ba;
    QTest::newRow("doubled spaces after a NUL stay") << "/M80 x\0a  b"_ba
                                                     << "KivoNews0: x\0a  b"_ba;
    QTest::newRow("segment after a NUL is removed") << "/M80\0/F04x/Ty"_ba
                                                    << "KivoNews0:\0y"_ba;

    QTest::newRow("bulletin is cut at 512 characters")
        << "/M80"_ba + QByteArray(600, 'x') << "KivoNews0:"_ba + QByteArray(508, 'x');
    QTest::newRow("code cut in two by the limit stays") << "/M80"_ba + QByteArray(505, 'x') + "/Q04"_ba
                                                        << "KivoNews0:"_ba + QByteArray(505, 'x') + "/Q0"_ba;
    QTest::newRow("marker at the very end gives its label alone") << QByteArray(1020, 'x') + "/M80"_ba
                                                                  << "KivoNews0:"_ba;
    QTest::newRow("expanded bulletin is not cut again")
        << "/M80"_ba.repeated(128) << "KivoNews0:"_ba.repeated(128);
}

void TestRewriteBulletin::rewriteBulletin()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, bulletin);

    QCOMPARE(AsBytes(feed::RewriteBulletin(AsView(datagram))), bulletin);
}

QTEST_APPLESS_MAIN(TestRewriteBulletin)
#include "tst_rewritebulletin.moc"
