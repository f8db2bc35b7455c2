// The writer's fast lines are the feed-file lines every reader knows: byte for byte what feed's
// ArrivalLine and EncodeEscapes write, across seconds, days and the years before 1970.

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/LineFormatter.h"

#include <QTest>

using recording::LineFormatter;

class LineFormatterTest : public QObject {
    Q_OBJECT

private slots:
    void writesWhatTheCoreLinesSay_data();
    void writesWhatTheCoreLinesSay();
};

void LineFormatterTest::writesWhatTheCoreLinesSay_data()
{
    QTest::addColumn<QList<qint64>>("arrivals");

    constexpr qint64 noon = 1'765'800'000'000'000; // 2025-12-15T12:00:00Z
    QTest::newRow("within a second") << QList<qint64>{noon, noon + 1, noon + 999'999};
    QTest::newRow("across seconds and back")
        << QList<qint64>{noon + 999'999, noon + 1'000'000, noon + 5, noon};
    // Noon plus 43'200 seconds is midnight, so the first arrival is the last microsecond of one
    // day and the second begins the next.
    QTest::newRow("across midnight") << QList<qint64>{noon + 43'199'999'999, noon + 43'200'000'000};
    // Here -1 is 23:59:59.999999 on the last day of 1969. Division that rounds towards zero would
    // put it in the second that begins 1970, so the seconds must be rounded down.
    QTest::newRow("before 1970") << QList<qint64>{-1, -1'000'000, -1'000'001, 0};
}

void LineFormatterTest::writesWhatTheCoreLinesSay()
{
    QFETCH(QList<qint64>, arrivals);

    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    const std::string datagrams[] = {"plain text", "", everyByte, std::string(600, '\\')};

    LineFormatter formatter;
    std::string written;
    std::string expected;
    for (const qint64 arrival : arrivals) {
        for (const std::string& datagram : datagrams) {
            formatter.Append(written, arrival, "[::1]:40000", datagram);
            expected +=
                feed::ArrivalLine({arrival, "[::1]:40000"}) + '\n' + feed::EncodeEscapes(datagram) + '\n';
        }
    }
    QCOMPARE(written, expected);
}

QTEST_APPLESS_MAIN(LineFormatterTest)
#include "tst_lineformatter.moc"
