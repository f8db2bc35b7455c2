// Recordings made by the real recorder, exported as pcapng and read back by tshark: every datagram byte
// for byte, merged in arrival order across recordings made side by side, with its sender as the source,
// what was listened on as the destination and interface, its time to the microsecond, the notes before
// it as comments and the drops they state as its drop count; a range or a choice of datagrams; damaged
// lines passed over; tcpdump and capinfos read it; a full disk, a folder that is not there and a cancel
// leave no file.

#include "exporter/ExportTarget.h"
#include "feed/FeedReader.h"
#include "recording/Recorder.h"
#include "recording/RecordingNotes.h"
#include "tests/capture/CaptureTools.h"
#include "tests/recording/RecorderSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <fstream>

using namespace capturetools;

namespace {

/// 2026-12-15T16:00:01.123456Z.
constexpr qint64 kFirst = 1797350401123456;
constexpr qint64 kMilli = 1000;

// One datagram the fixture recorded, and what its packet should say.
struct Sent {
    QString interface; ///< its name in the capture
    QString destination;
    int destinationPort = 0;
    qint64 utcMicros = 0;
    QString sender;
    QByteArray payload;
    QStringList notes;
    std::optional<quint64> drops;
    QString file; ///< the recording it is in
};

QByteArray Payload(int i)
{
    switch (i % 4) {
    case 0:
        return QByteArray();
    case 1: {
        QByteArray every(256, '\0');
        for (int b = 0; b < 256; ++b)
            every[b] = char(b);
        return every;
    }
    case 2:
        return "/M80 Markets /Q04 rise " + QByteArray::number(i);
    default:
        break;
    }
    QByteArray large(65507, '\0');
    for (qsizetype b = 0; b < large.size(); ++b)
        large[b] = char((b * 31 + i) & 0xFF);
    return large;
}

const QStringList kFields{"frame.interface_name",
                          "frame.time_epoch",
                          "ip.src",
                          "ipv6.src",
                          "ip.dst",
                          "ipv6.dst",
                          "udp.srcport",
                          "udp.dstport",
                          "udp.payload",
                          "frame.comment",
                          "frame.drop_count",
                          "udp.checksum.status"};

QString Row(const Sent& sent)
{
    const bool ipv6 = sent.sender.startsWith('[');
    const QString source = sent.sender.left(sent.sender.lastIndexOf(':')).remove('[').remove(']');
    QStringList comments;
    for (const QString& note : sent.notes)
        comments << AsTsharkPrints(note);
    return QStringList{sent.interface,
                       TimeText(sent.utcMicros),
                       ipv6 ? QString() : source,
                       ipv6 ? source : QString(),
                       ipv6 ? QString() : sent.destination,
                       ipv6 ? sent.destination : QString(),
                       sent.sender.mid(sent.sender.lastIndexOf(':') + 1),
                       QString::number(sent.destinationPort),
                       QString::fromLatin1(sent.payload.toHex()),
                       comments.join(kJoin),
                       sent.drops ? QString::number(*sent.drops) : QString(),
                       "1"}
        .join('\t');
}

QStringList Rows(const QList<QStringList>& fields)
{
    QStringList rows;
    for (const QStringList& row : fields)
        rows << row.join('\t');
    return rows;
}

// The datagrams' lines of the recording at `path`, in order.
std::vector<std::uint64_t> DatagramLines(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    feed::FeedReader reader(in);
    std::vector<std::uint64_t> lines;
    while (const std::optional<feed::FeedRecord> record = reader.Next())
        if (record->kind == feed::FeedRecord::Kind::Datagram)
            lines.push_back(record->line);
    return lines;
}

exporter::ExportResult Export(const std::vector<exporter::SourceRecording>& recordings,
                              const exporter::ExportRange& range, const QString& path)
{
    exporter::ExportProgress progress;
    const std::atomic<bool> cancel{false};
    return exporter::ExportToFile(recordings, range, path.toStdString(), progress, cancel);
}

QString Outcome(const exporter::ExportResult& result)
{
    switch (result.outcome) {
    case exporter::ExportResult::Outcome::Written:
        return "written";
    case exporter::ExportResult::Outcome::Nothing:
        return "nothing";
    case exporter::ExportResult::Outcome::Failed:
        return "failed: " + QString::fromStdString(result.error);
    case exporter::ExportResult::Outcome::Cancelled:
        break;
    }
    return "cancelled";
}

} // namespace

class TestPcapngExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tsharkReadsBackEveryDatagram_data();
    void tsharkReadsBackEveryDatagram();
    void chosenDatagramsComeWithTheirNotes();
    void tcpdumpAndCapinfosReadIt();
    void damagedLinesArePassedOver();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();

private:
    /// Records `count` datagrams 2 ms apart from `start`, from `senders` in turn; `listening` empty makes a
    /// recording of the time before recordings said it.
    void Record(const QString& listening, const QStringList& groups, const QString& interface, qint64 start,
                int count, const QStringList& senders, const QStringList& opening = {});
    QString ExportPath(const QString& name) const { return out_.filePath(name + ".pcapng"); }

    QTemporaryDir folder_;
    QTemporaryDir out_;
    QList<Sent> sent_; ///< in arrival order
};

void TestPcapngExport::Record(const QString& listening, const QStringList& groups, const QString& interface,
                              qint64 start, int count, const QStringList& senders, const QStringList& opening)
{
    const QStringList before = QDir(folder_.path()).entryList(QDir::Files);
    Notices notices;
    QList<Sent> sent;
    {
        recording::RecorderSettings settings = Settings(folder_.path());
        if (!listening.isEmpty()) {
            std::vector<std::string> groupTexts;
            for (const QString& group : groups)
                groupTexts.push_back(group.toStdString());
            settings.fileNotes = {recording::ListeningNote(listening.toStdString(), groupTexts)};
        }
        for (const QString& note : opening)
            settings.openingNotes.push_back(note.toStdString());
        recording::Recorder recorder(settings, notices.Sink());
        recorder.NoteSystemDrops(10);
        const int port = listening.mid(listening.lastIndexOf(':') + 1).toInt();
        for (int i = 0; i < count; ++i) {
            // The system drops three before the fourth datagram.
            if (i == 3)
                recorder.NoteSystemDrops(13);
            const QString sender = senders[i % senders.size()];
            const bool ipv6 = sender.startsWith('[');
            // A socket on a wildcard hears both families; the packet's destination is the sender's.
            QString destination = listening.left(listening.lastIndexOf(':')).remove('[').remove(']');
            if (destination == "::" && !ipv6)
                destination = "0.0.0.0";
            if (listening.isEmpty())
                destination = "0.0.0.0";
            Sent one{interface, destination, port, start + i * 2 * kMilli, sender, Payload(i), {}, {}, {}};
            if (i == 0)
                one.notes = opening;
            if (i == 3) {
                one.notes << QString::fromStdString(recording::SystemDropsNote(3, 13));
                one.drops = 3;
            }
            recorder.Record(one.utcMicros, sender.toStdString(), one.payload.toStdString());
            sent << one;
        }
    }
    QStringList made = QDir(folder_.path()).entryList(QDir::Files);
    for (const QString& name : before)
        made.removeAll(name);
    QCOMPARE(made.size(), 1);
    // The header is the first datagram's first note.
    sent[0].notes.prepend(QString::fromStdString(recording::HeaderNote(made[0].toStdString())));
    for (Sent& one : sent)
        one.file = folder_.filePath(made[0]);
    sent_ += sent;
    QVERIFY(notices.Texts().isEmpty());
}

void TestPcapngExport::initTestCase()
{
    QVERIFY(folder_.isValid() && out_.isValid());
    // Made one after another, with arrivals that interleave: the capture merges them.
    Record({}, {}, "unknown", kFirst, 3, {"127.0.0.1:40000"});
    Record("0.0.0.0:5555", {"239.1.2.3"}, "0.0.0.0:5555", kFirst + 10 * kMilli, 6, {"192.0.2.1:40001"},
           {"an opening note"});
    Record("[::]:6000", {}, "[::]:6000", kFirst + 11 * kMilli, 6, {"[2001:db8::1]:40002", "192.0.2.9:7"});
    std::stable_sort(sent_.begin(), sent_.end(),
                     [](const Sent& a, const Sent& b) { return a.utcMicros < b.utcMicros; });
}

void TestPcapngExport::tsharkReadsBackEveryDatagram_data()
{
    QTest::addColumn<qint64>("since"); // -1: none
    QTest::addColumn<qint64>("until"); // -1: none

    QTest::newRow("every recording") << qint64(-1) << qint64(-1);
    QTest::newRow("since, mid-recording") << kFirst + 14 * kMilli << qint64(-1);
    QTest::newRow("until, an arrival's own time left out") << qint64(-1) << kFirst + 15 * kMilli;
    QTest::newRow("between") << kFirst + 2 * kMilli << kFirst + 19 * kMilli;
}

void TestPcapngExport::tsharkReadsBackEveryDatagram()
{
    QFETCH(qint64, since);
    QFETCH(qint64, until);

    exporter::ExportRange range;
    if (since >= 0)
        range.sinceUtc = since;
    if (until >= 0)
        range.untilUtc = until;
    const QString path = ExportPath(QTest::currentDataTag());
    const exporter::ExportResult result =
        Export(exporter::RecordingsInRange(folder_.path().toStdString(), range), range, path);
    QCOMPARE(Outcome(result), QStringLiteral("written"));
    QVERIFY(!QFile::exists(QString::fromStdString(exporter::PartPath(path.toStdString()))));

    QStringList expected;
    for (const Sent& sent : std::as_const(sent_))
        if ((since < 0 || sent.utcMicros >= since) && (until < 0 || sent.utcMicros < until))
            expected << Row(sent);
    QByteArray errors;
    const QStringList rows = Rows(TsharkFields(path, kFields, errors));
    QVERIFY2(errors.isEmpty(), errors.constData());
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QVERIFY2(rows[i] == expected[i], qPrintable(QString("packet %1:\n%2\nexpected\n%3")
                                                        .arg(i)
                                                        .arg(rows[i].left(400), expected[i].left(400))));
    QCOMPARE(result.report.packets, std::uint64_t(expected.size()));
    QVERIFY(result.report.warnings.empty());
}

void TestPcapngExport::chosenDatagramsComeWithTheirNotes()
{
    // The second recording's second, fourth and fifth datagrams: the fourth with the drops before it.
    const auto second =
        std::find_if(sent_.begin(), sent_.end(), [](const Sent& s) { return s.interface == "0.0.0.0:5555"; });
    QVERIFY(second != sent_.end());
    const std::vector<std::uint64_t> lines = DatagramLines(second->file);
    QCOMPARE(lines.size(), std::size_t(6));
    std::vector<exporter::SourceRecording> recordings =
        exporter::RecordingsInRange(folder_.path().toStdString(), {});
    for (exporter::SourceRecording& recording : recordings)
        recording.lines = std::vector<std::uint64_t>{};
    const auto chosen =
        std::find_if(recordings.begin(), recordings.end(), [&](const exporter::SourceRecording& r) {
            return r.path == second->file.toStdString();
        });
    QVERIFY(chosen != recordings.end());
    chosen->lines = std::vector<std::uint64_t>{lines[1], lines[3], lines[4]};

    const QString path = ExportPath("chosen");
    QCOMPARE(Outcome(Export(recordings, {}, path)), QStringLiteral("written"));
    QStringList expected;
    int index = 0;
    for (const Sent& sent : std::as_const(sent_))
        if (sent.file == second->file && (index++, index == 2 || index == 4 || index == 5))
            expected << Row(sent);
    QByteArray errors;
    QCOMPARE(Rows(TsharkFields(path, kFields, errors)), expected);
    QVERIFY2(errors.isEmpty(), errors.constData());
}

void TestPcapngExport::tcpdumpAndCapinfosReadIt()
{
    const QString path = ExportPath("whole");
    QCOMPARE(Outcome(Export(exporter::RecordingsInRange(folder_.path().toStdString(), {}), {}, path)),
             QStringLiteral("written"));

    const Run tcpdump = RunTool("tcpdump", {"-r", path, "-n", "-vv"});
    QVERIFY2(tcpdump.exitCode == 0, tcpdump.err.constData());
    QVERIFY2(!tcpdump.err.contains("tcpdump:"), tcpdump.err.constData());
    QCOMPARE(tcpdump.out.count("[udp sum ok]"), sent_.size());
    QVERIFY2(!tcpdump.out.contains("bad") && !tcpdump.out.contains("[|"), tcpdump.out.constData());

    const Run capinfos = RunTool("capinfos", {"-M", path});
    QVERIFY2(capinfos.exitCode == 0, capinfos.err.constData());
    QVERIFY2(capinfos.err.isEmpty(), capinfos.err.constData());
    for (const QByteArray& line :
         {"Number of packets:   " + QByteArray::number(sent_.size()) + "\n",
          QByteArray("Number of interfaces in file: 3\n"), QByteArray("Name = unknown\n"),
          QByteArray("Description = UDP datagrams of recordings that do not say what they were received on"),
          QByteArray("Name = 0.0.0.0:5555\n"),
          QByteArray("Description = UDP datagrams received on 0.0.0.0:5555, joined to 239.1.2.3\n"),
          QByteArray("Name = [::]:6000\n"), QByteArray("Description = UDP datagrams received on [::]:6000\n"),
          QByteArray("Time precision = microseconds (6)\n")})
        QVERIFY2(capinfos.out.contains(line),
                 qPrintable("capinfos does not say \"" + line + "\":\n" + capinfos.out));
}

void TestPcapngExport::damagedLinesArePassedOver()
{
    QTemporaryDir folder;
    const QString name = "2026-12-15T16-00-01.123456Z.feed";
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\\# " + QByteArray::fromStdString(recording::HeaderNote(name.toStdString())) +
               "\n"
               "\\# listening on 127.0.0.1:5555\n"
               "\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\n"
               "a\n"
               "\\@ 2026-12-15 16:00:01 127.0.0.1:1\n"
               "b\n"
               "\\@ 2026-12-15T16:00:01.123458Z somewhere\n"
               "c\n"
               "\\@ 2026-12-15T16:00:01.123459Z 127.0.0.1:1\n"
               "d\\q\n"
               "\\@ 2026-12-15T16:00:01.123460Z 127.0.0.1:1\n"
               "e\n"
               "\\@ 2026-12-15T16:00:01.1234");
    file.close();

    const QString path = ExportPath("damaged");
    const exporter::ExportResult result =
        Export(exporter::RecordingsInRange(folder.path().toStdString(), {}), {}, path);
    QCOMPARE(Outcome(result), QStringLiteral("written"));
    QByteArray errors;
    const QList<QStringList> rows = TsharkFields(
        path, {"udp.payload", "frame.time_epoch", "ip.src", "udp.srcport", "frame.comment"}, errors);
    QVERIFY2(errors.isEmpty(), errors.constData());
    const QString header = AsTsharkPrints(QString::fromStdString(recording::HeaderNote(name.toStdString())));
    const QString unknown = "no arrival line stood before this datagram (line 6 of " + folder.filePath(name) +
                            "): its time is the one before it, its sender is not known";
    QCOMPARE(rows, (QList<QStringList>{
                       {"61", TimeText(kFirst), "127.0.0.1", "1", header},
                       {"62", TimeText(kFirst), "0.0.0.0", "0", unknown},
                       {"63", TimeText(kFirst + 2), "0.0.0.0", "0",
                        "its sender was recorded as \"somewhere\", which is no address and port"},
                       {"65", TimeText(kFirst + 4), "127.0.0.1", "1", ""},
                   }));
    QCOMPARE(result.report.warnings.size(), std::size_t(3));
    QVERIFY2(result.report.warnings[0].find("line 5: malformed arrival line") != std::string::npos,
             result.report.warnings[0].c_str());
    QVERIFY2(result.report.warnings[1].find("line 10, column 2: unknown escape") != std::string::npos,
             result.report.warnings[1].c_str());
    QVERIFY2(result.report.warnings[2].find("line 13: the last line has no line end") != std::string::npos,
             result.report.warnings[2].c_str());
}

void TestPcapngExport::failuresLeaveNoFile_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("writes refused") << "writes refused"
                                    << "failed: PATH: File too large";
    QTest::newRow("folder not there") << "no folder"
                                      << "failed: PATH.part: No such file or directory";
    QTest::newRow("cancelled") << "cancelled"
                               << "cancelled";
    QTest::newRow("nothing in range") << "nothing in range"
                                      << "nothing";
}

void TestPcapngExport::failuresLeaveNoFile()
{
    QFETCH(QString, where);
    QFETCH(QString, outcome);

    QTemporaryDir target;
    QString path = target.filePath("capture.pcapng");
    // The system refuses writes past 64 KiB, as a full disk refuses them: a file-size limit works in a
    // chroot too, where a private tmpfs cannot be mounted.
    rlimit unlimited{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &unlimited) == 0);
    if (where == "writes refused") {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = unlimited;
        small.rlim_cur = 64 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    } else if (where == "no folder") {
        path = target.filePath("not/there.pcapng");
    }
    exporter::ExportRange range;
    if (where == "nothing in range")
        range.sinceUtc = kFirst + 3600 * 1000 * kMilli;
    exporter::ExportProgress progress;
    const std::atomic<bool> cancel{where == "cancelled"};
    const exporter::ExportResult result =
        exporter::ExportToFile(exporter::RecordingsInRange(folder_.path().toStdString(), range), range,
                               path.toStdString(), progress, cancel);
    const QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &unlimited) == 0);
    QCOMPARE(Outcome(result), QString(outcome).replace("PATH", path));
    QCOMPARE(left, QStringList());
}

QTEST_GUILESS_MAIN(TestPcapngExport)
#include "tst_pcapng_export.moc"
