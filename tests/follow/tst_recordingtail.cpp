// One recording's growing end, read as a writer adds to it: where following from the end begins, lines
// that come in pieces, and a file cut back.

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "follow/RecordingTail.h"
#include "tests/follow/HeldRecording.h"
#include "tests/recording/RecorderSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using follow::RecordingTail;

namespace {

std::string Arrival(std::int64_t utcMicros)
{
    return feed::ArrivalLine({utcMicros, "127.0.0.1:40000"}) + '\n';
}

std::string Lines(std::int64_t utcMicros, std::string_view datagram)
{
    return Arrival(utcMicros) + feed::EncodeEscapes(datagram) + '\n';
}

struct Read {
    std::vector<feed::FeedRecord> records;
    RecordingTail::Read outcome = RecordingTail::Read::Nothing;
};

Read ReadAll(RecordingTail& tail)
{
    Read read;
    do
        read.outcome = tail.ReadOn(
            1 << 20, [&read](feed::FeedRecord&& record) { read.records.push_back(std::move(record)); });
    while (read.outcome == RecordingTail::Read::More);
    return read;
}

} // namespace

class RecordingTailTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void followingFromTheEndBeginsAtAWholeRecord_data();
    void followingFromTheEndBeginsAtAWholeRecord();
    void lineInPiecesComesOnceWhole_data();
    void lineInPiecesComesOnceWhole();
    void fileCutBackIsReadOnFromItsNewEnd();

private:
    QString Path(const HeldRecording& writer) const
    {
        return folder_->filePath(QString::fromStdString(writer.Name()));
    }

    std::unique_ptr<QTemporaryDir> folder_;
};

void RecordingTailTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

void RecordingTailTest::followingFromTheEndBeginsAtAWholeRecord_data()
{
    QTest::addColumn<QByteArray>("before"); // the file when following begins, after its header
    QTest::addColumn<QByteArray>("added");
    QTest::addColumn<QStringList>("datagrams");

    const std::string whole = Lines(kNoon, "old one") + Lines(kNoon + 1, "old two");
    const std::string next = Lines(kNoon + 3, "next");
    QTest::newRow("after a whole record")
        << QByteArray::fromStdString(whole) << QByteArray::fromStdString(Lines(kNoon + 2, "new"))
        << QStringList{"new"};
    // The arrival line is down, its datagram still being written: the datagram is new, and keeps it.
    QTest::newRow("after an arrival line")
        << QByteArray::fromStdString(whole + Arrival(kNoon + 2)) << QByteArray("new\n") << QStringList{"new"};
    QTest::newRow("within an arrival line")
        << QByteArray::fromStdString(whole + Arrival(kNoon + 2).substr(0, 10))
        << QByteArray::fromStdString(Arrival(kNoon + 2).substr(10) + "new\n" + next)
        << QStringList{"new", "next"};
    QTest::newRow("within a datagram line")
        << QByteArray::fromStdString(whole + Arrival(kNoon + 2) + "ne")
        << QByteArray::fromStdString("w\n" + next) << QStringList{"new", "next"};
    // Its start is too far back to find: the line is known only by its end, and passed over.
    QTest::newRow("within a line longer than the end looked at")
        << QByteArray::fromStdString(whole + Arrival(kNoon + 2) + std::string(70000, 'x'))
        << QByteArray::fromStdString("x\n" + next) << QStringList{"next"};
}

void RecordingTailTest::followingFromTheEndBeginsAtAWholeRecord()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, added);
    QFETCH(QStringList, datagrams);

    HeldRecording writer(folder_->path(), kNoon);
    QVERIFY(writer.Valid());
    QVERIFY(writer.WriteHeader());
    QVERIFY(writer.Write(before.toStdString()));
    RecordingTail tail;
    QVERIFY(tail.Open(Path(writer).toStdString(), RecordingTail::Start::End));
    QVERIFY(ReadAll(tail).records.empty());

    QVERIFY(writer.Write(added.toStdString()));
    QStringList got;
    for (const feed::FeedRecord& record : ReadAll(tail).records) {
        QCOMPARE(record.kind, feed::FeedRecord::Kind::Datagram);
        QVERIFY(record.arrival);
        got << QString::fromStdString(record.bytes);
    }
    QCOMPARE(got, datagrams);
}

void RecordingTailTest::lineInPiecesComesOnceWhole_data()
{
    QTest::addColumn<int>("cut");

    const std::string lines = Lines(kNoon, "a datagram \\ with \x01 escapes");
    const int arrivalEnd = int(Arrival(kNoon).size());
    QTest::newRow("within the arrival line") << 5;
    QTest::newRow("before the arrival line's end") << arrivalEnd - 1;
    QTest::newRow("between the two lines") << arrivalEnd;
    QTest::newRow("within an escape") << arrivalEnd + 13;
    QTest::newRow("before the datagram line's end") << int(lines.size()) - 1;
}

void RecordingTailTest::lineInPiecesComesOnceWhole()
{
    QFETCH(int, cut);

    const std::string lines = Lines(kNoon, "a datagram \\ with \x01 escapes");
    HeldRecording writer(folder_->path(), kNoon);
    QVERIFY(writer.WriteHeader());
    RecordingTail tail;
    QVERIFY(tail.Open(Path(writer).toStdString(), RecordingTail::Start::Beginning));
    QCOMPARE(ReadAll(tail).records.size(), std::size_t(1)); // the header

    QVERIFY(writer.Write(lines.substr(0, std::size_t(cut))));
    // The line being written is no torn line, and no datagram yet.
    const Read first = ReadAll(tail);
    QVERIFY(first.records.empty());
    QCOMPARE(first.outcome, RecordingTail::Read::Some);

    QVERIFY(writer.Write(lines.substr(std::size_t(cut))));
    const Read second = ReadAll(tail);
    QCOMPARE(second.records.size(), std::size_t(1));
    const feed::FeedRecord& datagram = second.records.front();
    QCOMPARE(datagram.kind, feed::FeedRecord::Kind::Datagram);
    QCOMPARE(datagram.bytes, std::string("a datagram \\ with \x01 escapes"));
    QVERIFY(datagram.arrival);
    QCOMPARE(datagram.arrival->utcMicros, kNoon);
    QVERIFY(tail.Unfinished().empty());
}

void RecordingTailTest::fileCutBackIsReadOnFromItsNewEnd()
{
    HeldRecording writer(folder_->path(), kNoon);
    QVERIFY(writer.WriteHeader());
    const QString path = Path(writer);
    const qint64 kept = QFileInfo(path).size();
    RecordingTail tail;
    QVERIFY(tail.Open(path.toStdString(), RecordingTail::Start::End));
    // Half a line, which a writer whose disk failed cuts back off.
    QVERIFY(writer.Write(Lines(kNoon, "lost").substr(0, 20)));
    QVERIFY(ReadAll(tail).records.empty());
    QCOMPARE(::truncate(path.toLocal8Bit().constData(), kept), 0);
    QVERIFY(writer.Write(Lines(kNoon + 1, "kept")));
    const Read read = ReadAll(tail);
    QCOMPARE(read.records.size(), std::size_t(1));
    QCOMPARE(read.records.front().bytes, std::string("kept"));
}

QTEST_GUILESS_MAIN(RecordingTailTest)
#include "tst_recordingtail.moc"
