/*
 * Checks that Windows-1252 bytes turn into text and back without loss, and how the single-line and
 * multi-line views present control characters. The round trip covers all 256 byte values; the
 * other two tests take their rows from the slot of the same name ending in _data, which Qt Test
 * calls first. No application object exists while they run, so the functions under test must need
 * none.
 */
#include "widgets/FeedText.h"

#include <QTest>

#include <string>

using namespace std::string_literals;

class FeedTextTest : public QObject {
    Q_OBJECT

private slots:
    void everyByteSurvivesTheRoundTrip();
    void decodesWindows1252_data();
    void decodesWindows1252();
    void viewsShowControlsAsSymbols_data();
    void viewsShowControlsAsSymbols();
};

void FeedTextTest::everyByteSurvivesTheRoundTrip()
{
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(char(byte));
    const QString decoded = widgets::DecodeWindows1252(all);
    // One UTF-16 unit per byte, so an offset into the bytes is also an offset into the text.
    QCOMPARE(decoded.size(), 256);
    QCOMPARE(widgets::EncodeWindows1252(decoded), all);
}

void FeedTextTest::decodesWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Goal!") << QStringLiteral("Goal!");
    // Both lengths are given because without them each conversion would stop at the NUL, and the
    // row would compare "a" with "a".
    QTest::newRow("NUL does not end the text") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3);
    QTest::newRow("euro and quotes") << QByteArray("\x80\x93\x94")
                                     << QString::fromUtf16(u"\u20AC\u201C\u201D");
    // Keeping 0x81 as U+0081 is what lets the round trip restore it.
    QTest::newRow("unassigned bytes keep their value")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("latin-1 range") << QByteArray("\xE9\xFF") << QString::fromUtf16(u"\u00E9\u00FF");
}

void FeedTextTest::decodesWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(widgets::DecodeWindows1252(std::string_view(bytes.constData(), std::size_t(bytes.size()))),
             text);
}

void FeedTextTest::viewsShowControlsAsSymbols_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("singleLine");
    QTest::addColumn<QString>("multiLine");
    QTest::newRow("line breaks") << QByteArray("a\r\nb") << QString::fromUtf16(u"a\u240D\u240Ab")
                                 << QStringLiteral("a\r\nb");
    QTest::newRow("tab") << QByteArray("a\tb") << QString::fromUtf16(u"a\u2409b") << QStringLiteral("a\tb");
    // DEL breaks the pattern of adding 0x2400 to the code: 0x1B gives U+241B, but 0x7F gives
    // U+2421.
    QTest::newRow("NUL and other controls")
        << QByteArray("\0x\x01\x1B\x7F", 5) << QString::fromUtf16(u"\u2400x\u2401\u241B\u2421")
        << QString::fromUtf16(u"\u2400x\u2401\u241B\u2421");
    QTest::newRow("markup stays text")
        << QByteArray("<b>x</b><img src=y>") << QStringLiteral("<b>x</b><img src=y>")
        << QStringLiteral("<b>x</b><img src=y>");
}

void FeedTextTest::viewsShowControlsAsSymbols()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, singleLine);
    QFETCH(QString, multiLine);
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(widgets::ForSingleLineView(view), singleLine);
    QCOMPARE(widgets::ForMultiLineView(view), multiLine);
}

QTEST_APPLESS_MAIN(FeedTextTest)
#include "tst_feedtext.moc"
