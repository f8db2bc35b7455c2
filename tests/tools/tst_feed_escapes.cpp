#include "tests/tools/FeedBytes.h"
#include "core/FeedEscapes.h"
#include "tools/feed/FeedFile.h"

#include <QtTest>

#include <random>

using namespace core;
using namespace feed;

class TestFeedEscapes : public QObject {
    Q_OBJECT

private slots:
    void decodesEscapes_data();
    void decodesEscapes();
    void refusesBrokenEscapes_data();
    void refusesBrokenEscapes();
    void encodedLineDecodesToTheSameBytes_data();
    void encodedLineDecodesToTheSameBytes();
    void splitsFeedTextIntoDatagrams_data();
    void splitsFeedTextIntoDatagrams();
    void feedTextErrorsNameTheLine_data();
    void feedTextErrorsNameTheLine();
};

void TestFeedEscapes::decodesEscapes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("plain text") << QByteArray("/M80 A /Q04 B") << QByteArray("/M80 A /Q04 B");
    QTest::newRow("carriage return") << QByteArray("a\\rb") << QByteArray("a\rb");
    QTest::newRow("line feed") << QByteArray("a\\nb") << QByteArray("a\nb");
    QTest::newRow("tab") << QByteArray("a\\tb") << QByteArray("a\tb");
    QTest::newRow("NUL") << QByteArray("a\\0b") << QByteArray("a\0b", 3);
    QTest::newRow("NUL then digits stays one byte") << QByteArray("\\012")
                                                    << QByteArray("\0"
                                                                  "12",
                                                                  3);
    QTest::newRow("backslash") << QByteArray("a\\\\b") << QByteArray("a\\b");
    QTest::newRow("backslash before n") << QByteArray("\\\\n") << QByteArray("\\n");
    QTest::newRow("hex upper case") << QByteArray("\\x4A") << QByteArray("J");
    QTest::newRow("hex lower case") << QByteArray("\\x4a") << QByteArray("J");
    QTest::newRow("hex NUL") << QByteArray("\\x00") << QByteArray("\0", 1);
    QTest::newRow("hex high byte") << QByteArray("\\xFF\\x80") << QByteArray("\xFF\x80");
    QTest::newRow("hex takes two digits only") << QByteArray("\\x414") << QByteArray("A4");
    QTest::newRow("escapes side by side") << QByteArray("\\r\\n\\r\\n") << QByteArray("\r\n\r\n");
    QTest::newRow("raw control bytes pass") << QByteArray("a\tb\x01") << QByteArray("a\tb\x01");
}

void TestFeedEscapes::decodesEscapes()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, bytes);

    std::string error;
    const std::optional<std::string> decoded = DecodeEscapes(AsView(line), error);
    QVERIFY2(decoded, error.c_str());
    QCOMPARE(AsBytes(*decoded), bytes);
}

void TestFeedEscapes::refusesBrokenEscapes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("column");

    QTest::newRow("lone backslash at the end") << QByteArray("abc\\") << "column 4";
    QTest::newRow("unknown letter") << QByteArray("a\\qb") << "column 2";
    QTest::newRow("upper-case N") << QByteArray("\\N") << "column 1";
    QTest::newRow("digit other than 0") << QByteArray("\\1") << "column 1";
    QTest::newRow("hex without digits") << QByteArray("ab\\x") << "column 3";
    QTest::newRow("hex with one digit") << QByteArray("\\x4") << "column 1";
    QTest::newRow("hex with a non-digit") << QByteArray("\\xG1") << "column 1";
    QTest::newRow("second hex digit wrong") << QByteArray("\\x1Z") << "column 1";
    QTest::newRow("after a good escape") << QByteArray("\\n\\y") << "column 3";
}

void TestFeedEscapes::refusesBrokenEscapes()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, column);

    std::string error;
    QVERIFY(!DecodeEscapes(AsView(line), error));
    QVERIFY2(QString::fromStdString(error).startsWith(column + ":"), error.c_str());
}

void TestFeedEscapes::encodedLineDecodesToTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    QTest::newRow("every byte value") << everyByte;

    std::mt19937 generator(20240514);
    QByteArray random;
    for (int i = 0; i < 4096; ++i)
        random += static_cast<char>(generator() & 0xFF);
    QTest::newRow("random bytes") << random;
    QTest::newRow("backslashes and letters") << QByteArray("\\x41\\n\\\\0");
    QTest::newRow("empty") << QByteArray();
}

void TestFeedEscapes::encodedLineDecodesToTheSameBytes()
{
    QFETCH(QByteArray, bytes);

    const std::string line = EncodeEscapes(AsView(bytes));
    QVERIFY2(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
             "an encoded datagram must fit on one line");
    std::string error;
    const std::optional<std::string> decoded = DecodeEscapes(line, error);
    QVERIFY2(decoded, error.c_str());
    QCOMPARE(AsBytes(*decoded), bytes);
}

void TestFeedEscapes::splitsFeedTextIntoDatagrams_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("datagrams");

    QTest::newRow("empty file") << QByteArray("") << QByteArrayList{};
    QTest::newRow("one line without LF") << QByteArray("a") << QByteArrayList{"a"};
    QTest::newRow("final LF adds nothing") << QByteArray("a\nb\n") << QByteArrayList{"a", "b"};
    QTest::newRow("CR LF line ends") << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"};
    QTest::newRow("empty lines are empty datagrams") << QByteArray("\n\na\n") << QByteArrayList{"", "", "a"};
    QTest::newRow("lone LF line") << QByteArray("\n") << QByteArrayList{""};
    QTest::newRow("escaped CR before the line end stays") << QByteArray("a\\r\r\n") << QByteArrayList{"a\r"};
    QTest::newRow("CR inside a line stays") << QByteArray("a\rb\n") << QByteArrayList{"a\rb"};
    QTest::newRow("escapes decoded per line") << QByteArray("x\\ny\n\\t\n") << QByteArrayList{"x\ny", "\t"};
    QTest::newRow("the longest datagram fits")
        << QByteArray(65507, 'x') << QByteArrayList{QByteArray(65507, 'x')};
}

void TestFeedEscapes::splitsFeedTextIntoDatagrams()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, datagrams);

    const auto decoded = DecodeFeedText(AsView(text));
    const auto* lines = std::get_if<std::vector<std::string>>(&decoded);
    const auto* error = std::get_if<FeedFileError>(&decoded);
    QVERIFY2(lines, error ? error->message.c_str() : "");
    QByteArrayList actual;
    for (const std::string& line : *lines)
        actual << AsBytes(line);
    QCOMPARE(actual, datagrams);
}

void TestFeedEscapes::feedTextErrorsNameTheLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("where");

    QTest::newRow("bad escape on line 3") << QByteArray("a\nb\nc\\q\n") << "line 3, column 2:";
    QTest::newRow("bad escape on the last line without LF") << QByteArray("ok\n\\x") << "line 2, column 1:";
    QTest::newRow("line longer than a datagram")
        << (QByteArray("ok\n") + QByteArray(65508, 'x')) << "line 2: 65508 bytes";
}

void TestFeedEscapes::feedTextErrorsNameTheLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, where);

    const auto decoded = DecodeFeedText(AsView(text));
    const auto* error = std::get_if<FeedFileError>(&decoded);
    QVERIFY(error);
    QVERIFY2(QString::fromStdString(error->message).startsWith(where), error->message.c_str());
}

QTEST_APPLESS_MAIN(TestFeedEscapes)
#include "tst_feed_escapes.moc"
