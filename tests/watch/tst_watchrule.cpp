// The entries an operator watches for against bulletins as the history shows them: decoded from the
// feed's 8-bit text.

#include "feed/WholeWords.h"
#include "tests/support/WholeWordCases.h"
#include "watch/LiteralFilter.h"
#include "watch/WatchRule.h"
#include "widgets/FeedText.h"

#include <QTest>

using watch::MatchSpan;
using watch::WatchEntry;
using watch::WatchRule;

// Lets a list of spans be held in a QVariant, as a test data column is. It stands outside the
// namespace below because the macro specializes a global template.
Q_DECLARE_METATYPE(QList<watch::MatchSpan>)

namespace {

// A plain phrase; the log flag stays off in both helpers.
WatchEntry Phrase(const QString& text, bool wholeWord = false)
{
    return {text, false, wholeWord, false};
}

WatchEntry Regex(const QString& text, bool wholeWord = false)
{
    return {text, true, wholeWord, false};
}

} // namespace

class TestWatchRule : public QObject {
    Q_OBJECT

private slots:
    void spans_data();
    void spans();
    void refused_data();
    void refused();
    void wholeWords_data();
    void wholeWords();
    void wordBytesAreUnicodesLettersAndNumbers();
    void firstLookPassesOverNoCharacterThatMatches();
};

void TestWatchRule::spans_data()
{
    QTest::addColumn<WatchEntry>("entry");
    QTest::addColumn<QByteArray>("bulletin");
    QTest::addColumn<QList<MatchSpan>>("expected");

    QTest::newRow("phrase, any case") << Phrase("gold price") << QByteArray("GOLD PRICE up; gold Price")
                                      << QList<MatchSpan>{{0, 10}, {15, 10}};
    QTest::newRow("phrase, not there")
        << Phrase("gold price") << QByteArray("gold  price") << QList<MatchSpan>{};
    QTest::newRow("phrase inside a word")
        << Phrase("port") << QByteArray("Report: port") << QList<MatchSpan>{{2, 4}, {8, 4}};
    QTest::newRow("whole word passes over a word's inside")
        << Phrase("port", true) << QByteArray("Report: port_x port.") << QList<MatchSpan>{{15, 4}};
    QTest::newRow("whole word at both ends")
        << Phrase("oil", true) << QByteArray("oil") << QList<MatchSpan>{{0, 3}};
    QTest::newRow("regex special characters in a phrase are plain")
        << Phrase("a.b (c)") << QByteArray("axb (c) a.b (c)") << QList<MatchSpan>{{8, 7}};
    // Windows-1252: 0xFC is u-umlaut, 0xDC its capital, 0x80 the euro sign.
    QTest::newRow("8-bit letters fold their case")
        << Phrase(QStringLiteral("z\u00fcrich")) << QByteArray("Z\xdcRICH and Z\xfcrich")
        << QList<MatchSpan>{{0, 6}, {11, 6}};
    QTest::newRow("an 8-bit letter is part of a word")
        << Phrase("rich", true) << QByteArray("Z\xfcrich rich") << QList<MatchSpan>{{7, 4}};
    QTest::newRow("8-bit letters whose capitals lie in 0x80 to 0x9F")
        << Phrase(QStringLiteral("\u0178\u0161\u0153")) << QByteArray("x \xff\x8a\x8c y \x9f\x9a\x9c")
        << QList<MatchSpan>{{2, 3}, {8, 3}};
    QTest::newRow("euro sign") << Phrase(QStringLiteral("\u20ac5"))
                               << QByteArray("cost \x80"
                                             "5m")
                               << QList<MatchSpan>{{5, 2}};
    QTest::newRow("across the bulletin's line break")
        << Phrase("end\nnext") << QByteArray("the end\nnext") << QList<MatchSpan>{{4, 8}};
    QTest::newRow("NUL and controls are characters too") << Phrase("b")
                                                         << QByteArray("a\0b\x01"
                                                                       "b",
                                                                       5)
                                                         << QList<MatchSpan>{{2, 1}, {4, 1}};
    QTest::newRow("regex as written, case and all")
        << Regex("\\bCPI [0-9.]+%") << QByteArray("cpi 2.1% CPI 3.4%") << QList<MatchSpan>{{9, 8}};
    QTest::newRow("regex asks to ignore case")
        << Regex("(?i)fed\\b") << QByteArray("FED fedex Fed") << QList<MatchSpan>{{0, 3}, {10, 3}};
    QTest::newRow("regex as whole words")
        << Regex("ra(in|te)", true) << QByteArray("rain rates rate") << QList<MatchSpan>{{0, 4}, {11, 4}};
    QTest::newRow("regex alternatives stay inside the word bounds")
        << Regex("a|b", true) << QByteArray("ab a b") << QList<MatchSpan>{{3, 1}, {5, 1}};
    QTest::newRow("regex takes the way that ends on a word's bound")
        << Regex("cat|category", true) << QByteArray("category cat") << QList<MatchSpan>{{0, 8}, {9, 3}};
}

void TestWatchRule::spans()
{
    QFETCH(WatchEntry, entry);
    QFETCH(QByteArray, bulletin);
    QFETCH(QList<MatchSpan>, expected);

    QString error;
    const std::optional<WatchRule> rule = WatchRule::Make(entry, &error);
    // Stops the row here with the reason, before the empty optional is read below.
    QVERIFY2(rule, qPrintable(error));
    // The length goes along with the pointer, so a NUL inside the bulletin does not cut it short.
    const QString text = widgets::DecodeWindows1252(std::string_view(bulletin.constData(), bulletin.size()));
    const QList<MatchSpan> spans = rule->Spans(text);
    // Compared first, so that the loop cannot index past the end of the expected list.
    QCOMPARE(spans.size(), expected.size());
    for (qsizetype i = 0; i < spans.size(); ++i) {
        QCOMPARE(spans[i].start, expected[i].start);
        QCOMPARE(spans[i].length, expected[i].length);
    }
    QCOMPARE(rule->Matches(text), !expected.isEmpty());
    // The quick first look never passes over a text that matches.
    watch::LiteralFilter filter({*rule});
    const std::vector<bool>& mayMatch =
        filter.MayMatch(std::string_view(bulletin.constData(), bulletin.size()));
    // Checked one way only: the filter may let through a text that does not match, but turning
    // away one that does would lose a match. Index 0 is the single rule it was given.
    if (!expected.isEmpty())
        QVERIFY(mayMatch[0]);
}

void TestWatchRule::refused_data()
{
    QTest::addColumn<WatchEntry>("entry");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty phrase") << Phrase("") << "An entry needs some text to watch for.";
    QTest::newRow("empty regex") << Regex("") << "An entry needs some text to watch for.";
    QTest::newRow("unclosed group") << Regex("ab(c") << "missing closing parenthesis at position 4.";
    QTest::newRow("nothing to repeat")
        << Regex("x|*y") << "quantifier does not follow a repeatable item at position 2.";
    // The position counts in the text as the operator typed it, 3 being its end, whatever is put
    // around it for whole words.
    QTest::newRow("invalid, whole word")
        << Regex("[a-", true) << "missing terminating ] for character class at position 3.";
    QTest::newRow("matches empty text")
        << Regex("x*") << "The expression matches empty text, so it would match everything.";
}

void TestWatchRule::refused()
{
    QFETCH(WatchEntry, entry);
    QFETCH(QString, error);

    QString why;
    // A refused entry gives no rule, and the reason comes back through the pointer.
    QVERIFY(!WatchRule::Make(entry, &why));
    QCOMPARE(why, error);
    // The check without a rule has to give the same words as the failed Make.
    QCOMPARE(watch::EntryError(entry), error);
}

void TestWatchRule::wholeWords_data()
{
    AddWholeWordRows();
}

void TestWatchRule::wholeWords()
{
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, starts);
    const auto decoded = [](const QByteArray& bytes) {
        return widgets::DecodeWindows1252(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    };
    // A phrase, and the same as a regular expression that ignores case.
    for (const WatchEntry& entry :
         {Phrase(decoded(word), true),
          Regex(QStringLiteral("(?i)") + QRegularExpression::escape(decoded(word)), true)}) {
        const std::optional<WatchRule> rule = WatchRule::Make(entry);
        QVERIFY(rule);
        QList<int> found;
        for (const MatchSpan& span : rule->Spans(decoded(text)))
            found << span.start;
        QCOMPARE(found, starts);
    }
}

void TestWatchRule::wordBytesAreUnicodesLettersAndNumbers()
{
    for (int byte = 0; byte < 256; ++byte) {
        const QChar c = widgets::DecodeWindows1252Byte(static_cast<unsigned char>(byte));
        QCOMPARE(feed::IsWordByte(static_cast<unsigned char>(byte)), c.isLetterOrNumber() || c == u'_');
    }
}

void TestWatchRule::firstLookPassesOverNoCharacterThatMatches()
{
    // Every Windows-1252 character as a phrase, against every byte: the first look folds bytes as the
    // rules' case-insensitive matching folds their characters.
    for (int watched = 0; watched < 256; ++watched) {
        const std::optional<WatchRule> rule =
            WatchRule::Make(Phrase(widgets::DecodeWindows1252Byte(static_cast<unsigned char>(watched))));
        QVERIFY(rule);
        watch::LiteralFilter filter({*rule});
        for (int byte = 0; byte < 256; ++byte) {
            const char text = static_cast<char>(byte);
            if (rule->Matches(widgets::DecodeWindows1252(std::string_view(&text, 1))))
                QVERIFY2(filter.MayMatch(std::string_view(&text, 1))[0],
                         qPrintable(QStringLiteral("byte %1 for %2").arg(byte).arg(watched)));
        }
    }
}

QTEST_GUILESS_MAIN(TestWatchRule)
#include "tst_watchrule.moc"
