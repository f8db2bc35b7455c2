// The seek index: which places it keeps, which one a seek starts from, and its bound however much is
// offered.

#include "playback/SeekIndex.h"

#include <QTest>

using playback::IndexEntry;
using playback::Place;
using playback::SeekIndex;

Q_DECLARE_METATYPE(std::optional<std::uint64_t>)

class SeekIndexTest : public QObject {
    Q_OBJECT

private slots:
    void keepsPlacesASpacingApart();
    void seekStartsBeforeTheFirstEntryAsLate_data();
    void seekStartsBeforeTheFirstEntryAsLate();
    void placesOfferedOutOfOrderFillTheGaps();
    void staysWithinItsBoundHoweverMuchIsOffered();
};

void SeekIndexTest::keepsPlacesASpacingApart()
{
    SeekIndex index(100, 1000);
    // Every 400 bytes of one file, then the next file's first places.
    for (std::uint64_t offset = 0; offset <= 4000; offset += 400)
        index.Offer(std::int64_t(offset), Place{0, offset, offset / 10 + 1});
    index.Offer(10, Place{1, 0, 1});
    index.Offer(20, Place{1, 400, 41});
    std::vector<std::uint64_t> kept;
    for (const IndexEntry& entry : index.Entries())
        kept.push_back(entry.place.file * 100000 + entry.place.offset);
    QCOMPARE(kept, (std::vector<std::uint64_t>{0, 1200, 2400, 3600, 100000}));
    QCOMPARE(index.Entries()[1], (IndexEntry{1200, Place{0, 1200, 121}}));
}

void SeekIndexTest::seekStartsBeforeTheFirstEntryAsLate_data()
{
    QTest::addColumn<std::size_t>("file");
    QTest::addColumn<std::int64_t>("time");
    QTest::addColumn<std::optional<std::uint64_t>>("offset");
    // Entries at 100 (offset 1000), 200 (2000), 300 (3000) in file 0, and 500 (1000) in file 1.
    QTest::newRow("before every entry: the file's start")
        << std::size_t(0) << std::int64_t(50) << std::optional<std::uint64_t>();
    QTest::newRow("at an entry's own time: the one before it, where the same time may begin")
        << std::size_t(0) << std::int64_t(200) << std::optional<std::uint64_t>(1000);
    QTest::newRow("between entries") << std::size_t(0) << std::int64_t(250)
                                     << std::optional<std::uint64_t>(2000);
    QTest::newRow("after the last") << std::size_t(0) << std::int64_t(9999)
                                    << std::optional<std::uint64_t>(3000);
    QTest::newRow("another file's entries are its own")
        << std::size_t(1) << std::int64_t(400) << std::optional<std::uint64_t>();
    QTest::newRow("in the other file")
        << std::size_t(1) << std::int64_t(600) << std::optional<std::uint64_t>(1000);
    QTest::newRow("a file with none")
        << std::size_t(2) << std::int64_t(600) << std::optional<std::uint64_t>();
}

void SeekIndexTest::seekStartsBeforeTheFirstEntryAsLate()
{
    QFETCH(std::size_t, file);
    QFETCH(std::int64_t, time);
    QFETCH(std::optional<std::uint64_t>, offset);
    SeekIndex index(100, 500);
    index.Offer(100, Place{0, 1000, 10});
    index.Offer(200, Place{0, 2000, 20});
    index.Offer(300, Place{0, 3000, 30});
    index.Offer(500, Place{1, 1000, 10});
    const std::optional<IndexEntry> before = index.Before(file, time);
    QCOMPARE(before.has_value(), offset.has_value());
    if (before) {
        QCOMPARE(before->place.file, file);
        QCOMPARE(before->place.offset, *offset);
    }
}

void SeekIndexTest::placesOfferedOutOfOrderFillTheGaps()
{
    // A seek read the file's end first; playing from the start then fills in what lies before.
    SeekIndex index(100, 1000);
    for (std::uint64_t offset = 8000; offset <= 10000; offset += 500)
        index.Offer(std::int64_t(offset), Place{0, offset, 1});
    for (std::uint64_t offset = 0; offset <= 10000; offset += 500)
        index.Offer(std::int64_t(offset), Place{0, offset, 1});
    std::vector<std::uint64_t> kept;
    for (const IndexEntry& entry : index.Entries())
        kept.push_back(entry.place.offset);
    QCOMPARE(kept,
             (std::vector<std::uint64_t>{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}));
    QCOMPARE(index.Before(0, 7500)->place.offset, std::uint64_t(7000));
}

void SeekIndexTest::staysWithinItsBoundHoweverMuchIsOffered()
{
    constexpr std::size_t kMost = 16;
    SeekIndex index(kMost, 100);
    constexpr std::uint64_t kEnd = 1'000'000;
    for (std::uint64_t offset = 0; offset < kEnd; offset += 100) {
        index.Offer(std::int64_t(offset), Place{0, offset, 1});
        QVERIFY(index.Size() <= kMost);
    }
    // Coarsened by halves, the places still cover the whole file, each at most a spacing or two apart.
    QVERIFY(index.Spacing() > 100);
    const std::vector<IndexEntry>& entries = index.Entries();
    QCOMPARE(entries.front().place.offset, std::uint64_t(0));
    QVERIFY(kEnd - entries.back().place.offset <= 2 * index.Spacing());
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const std::uint64_t gap = entries[i].place.offset - entries[i - 1].place.offset;
        QVERIFY2(gap >= index.Spacing() && gap <= 2 * index.Spacing(), qPrintable(QString::number(gap)));
    }
}

QTEST_APPLESS_MAIN(SeekIndexTest)
#include "tst_seekindex.moc"
