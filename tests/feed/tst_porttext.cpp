#include "feed/PortText.h"

#include <QtTest>

#include <optional>
#include <string>

using feed::ParsePortInteger;

Q_DECLARE_METATYPE(std::optional<std::int32_t>)

class TestPortText : public QObject {
    Q_OBJECT

private slots:
    void parsesIntegerSyntax_data();
    void parsesIntegerSyntax();
    void notANumberMessageQuotesTheWholeText_data();
    void notANumberMessageQuotesTheWholeText();
};

void TestPortText::parsesIntegerSyntax_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<std::int32_t>>("expected");

    const std::optional<std::int32_t> invalid;
    QTest::newRow("decimal") << QByteArray("5555") << std::optional<std::int32_t>(5555);
    QTest::newRow("zero") << QByteArray("0") << std::optional<std::int32_t>(0);
    QTest::newRow("leading zeros") << QByteArray("007") << std::optional<std::int32_t>(7);
    QTest::newRow("leading blanks") << QByteArray("   80") << std::optional<std::int32_t>(80);
    QTest::newRow("plus") << QByteArray("+80") << std::optional<std::int32_t>(80);
    QTest::newRow("minus") << QByteArray("-1") << std::optional<std::int32_t>(-1);
    QTest::newRow("minus zero") << QByteArray("-0") << std::optional<std::int32_t>(0);
    QTest::newRow("blanks then sign") << QByteArray("  -12") << std::optional<std::int32_t>(-12);
    QTest::newRow("dollar hex") << QByteArray("$15B3") << std::optional<std::int32_t>(5555);
    QTest::newRow("x hex") << QByteArray("x15b3") << std::optional<std::int32_t>(5555);
    QTest::newRow("X hex") << QByteArray("X15B3") << std::optional<std::int32_t>(5555);
    QTest::newRow("0x hex") << QByteArray("0x15b3") << std::optional<std::int32_t>(5555);
    QTest::newRow("0X hex mixed case") << QByteArray("0X15bB") << std::optional<std::int32_t>(0x15BB);
    QTest::newRow("signed hex") << QByteArray(" -$10") << std::optional<std::int32_t>(-16);
    QTest::newRow("hex leading zeros beyond 8 digits")
        << QByteArray("$000000001") << std::optional<std::int32_t>(1);
    QTest::newRow("hex all 32 bits") << QByteArray("$FFFFFFFF") << std::optional<std::int32_t>(-1);
    QTest::newRow("hex sign bit") << QByteArray("0x80000000")
                                  << std::optional<std::int32_t>(std::numeric_limits<std::int32_t>::min());
    QTest::newRow("negated hex all 32 bits") << QByteArray("-$FFFFFFFF") << std::optional<std::int32_t>(1);
    QTest::newRow("int32 max") << QByteArray("2147483647") << std::optional<std::int32_t>(2147483647);
    QTest::newRow("int32 min") << QByteArray("-2147483648")
                               << std::optional<std::int32_t>(std::numeric_limits<std::int32_t>::min());
    QTest::newRow("above 16 bits stays whole") << QByteArray("65536") << std::optional<std::int32_t>(65536);

    QTest::newRow("empty") << QByteArray("") << invalid;
    QTest::newRow("blanks only") << QByteArray("   ") << invalid;
    QTest::newRow("sign only") << QByteArray("-") << invalid;
    QTest::newRow("dollar alone") << QByteArray("$") << invalid;
    QTest::newRow("0x alone") << QByteArray("0x") << invalid;
    QTest::newRow("trailing blank") << QByteArray("80 ") << invalid;
    QTest::newRow("blank after sign") << QByteArray("- 1") << invalid;
    QTest::newRow("two signs") << QByteArray("+-1") << invalid;
    QTest::newRow("tab is no blank") << QByteArray("\t80") << invalid;
    QTest::newRow("letters") << QByteArray("http") << invalid;
    QTest::newRow("hex digits without prefix") << QByteArray("1F") << invalid;
    QTest::newRow("non-hex after prefix") << QByteArray("$1G") << invalid;
    QTest::newRow("prefix after zeros") << QByteArray("00x1") << invalid;
    QTest::newRow("int32 max + 1") << QByteArray("2147483648") << invalid;
    QTest::newRow("int32 min - 1") << QByteArray("-2147483649") << invalid;
    QTest::newRow("hex beyond 32 bits") << QByteArray("$100000000") << invalid;
    QTest::newRow("very long decimal") << QByteArray(40, '9') << invalid;
    QTest::newRow("embedded NUL") << QByteArray("80\0", 3) << invalid;
}

void TestPortText::parsesIntegerSyntax()
{
    QFETCH(QByteArray, text);
    QFETCH(std::optional<std::int32_t>, expected);

    QCOMPARE(ParsePortInteger(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))),
             expected);
}

void TestPortText::notANumberMessageQuotesTheWholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("word") << QByteArray("abc") << QByteArray("'abc' is not a valid integer value");
    QTest::newRow("empty") << QByteArray("") << QByteArray("'' is not a valid integer value");
    QTest::newRow("trailing blank") << QByteArray("80 ") << QByteArray("'80 ' is not a valid integer value");
    QTest::newRow("percent signs stay")
        << QByteArray("%s%d") << QByteArray("'%s%d' is not a valid integer value");
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3)
                              << QByteArray("'a\0b' is not a valid integer value", 34);
}

void TestPortText::notANumberMessageQuotesTheWholeText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, message);

    const std::string said = feed::NotAValidIntegerMessage(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    QCOMPARE(QByteArray::fromStdString(said), message);
}

QTEST_APPLESS_MAIN(TestPortText)
#include "tst_porttext.moc"
