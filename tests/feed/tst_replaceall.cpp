#include "feed/TextRules.h"
#include "tests/support/ByteText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestReplaceAll : public QObject {
    Q_OBJECT

private slots:
    void replaceAll_data();
    void replaceAll();
};

void TestReplaceAll::replaceAll_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("oldText");
    QTest::addColumn<QByteArray>("newText");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty new text deletes every occurrence") << "a-b--c-"_ba
                                                             << "-"_ba
                                                             << ""_ba
                                                             << "abc"_ba;
    QTest::newRow("occurrences at both ends") << "xaxbx"_ba
                                              << "x"_ba
                                              << "[]"_ba
                                              << "[]a[]b[]"_ba;
    QTest::newRow("absent old text leaves the text as is") << "hello"_ba
                                                           << "/Q04"_ba
                                                           << " +++ "_ba
                                                           << "hello"_ba;
    QTest::newRow("bytes compare case-sensitively") << "/m80"_ba
                                                    << "/M80"_ba
                                                    << "KivoNews0:"_ba
                                                    << "/m80"_ba;
    QTest::newRow("three a hold one occurrence of aa") << "aaa"_ba
                                                       << "aa"_ba
                                                       << "b"_ba
                                                       << "ba"_ba;
    QTest::newRow("four a hold two occurrences of aa") << "aaaa"_ba
                                                       << "aa"_ba
                                                       << "a"_ba
                                                       << "aa"_ba;
    QTest::newRow("inserted text holding old text is not searched again") << "xx"_ba
                                                                          << "x"_ba
                                                                          << "xx"_ba
                                                                          << "xxxx"_ba;
    QTest::newRow("inserted text joining the rest is not searched again") << "abb"_ba
                                                                          << "ab"_ba
                                                                          << "a"_ba
                                                                          << "ab"_ba;
    QTest::newRow("growing replacement of many occurrences") << "/M80/M80/M80"_ba
                                                             << "/M80"_ba
                                                             << "KivoNews0:"_ba
                                                             << "KivoNews0:KivoNews0:KivoNews0:"_ba;
    QTest::newRow("search stops at the first NUL") << "a-b\0-c-"_ba
                                                   << "-"_ba
                                                   << ""_ba
                                                   << "ab\0-c-"_ba;
    QTest::newRow("NUL first leaves everything unchanged") << "\0--"_ba
                                                           << "-"_ba
                                                           << "+"_ba
                                                           << "\0--"_ba;
    QTest::newRow("occurrence right before the NUL is replaced") << "ab\0ab"_ba
                                                                 << "ab"_ba
                                                                 << "X"_ba
                                                                 << "X\0ab"_ba;
    QTest::newRow("empty text") << ""_ba
                                << "x"_ba
                                << "y"_ba
                                << ""_ba;
}

void TestReplaceAll::replaceAll()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, oldText);
    QFETCH(QByteArray, newText);
    QFETCH(QByteArray, expected);

    QCOMPARE(AsBytes(feed::ReplaceAll(AsView(text), AsView(oldText), AsView(newText))), expected);
}

QTEST_APPLESS_MAIN(TestReplaceAll)
#include "tst_replaceall.moc"
