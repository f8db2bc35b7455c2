// A recording's way out and back in: exported by the real dravik-demo --export-pcapng, replayed from the
// capture by the real dravik-feed --pcap --timed into the real recorder listening on loopback, whose
// recording holds the same datagrams byte for byte and in order. The spacing --timed keeps is the
// capture's, to the microsecond, as the sender's pacing reads it (when the datagrams then arrive depends
// on the machine: bench/ measures that).

#include "feed/FeedEscapes.h"
#include "feed/FeedReader.h"
#include "feed/FeedRecordLines.h"
#include "tests/recorder/RecorderRun.h"
#include "tools/sender/CaptureFeed.h"
#include "tools/sender/Pacer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fstream>

namespace {

constexpr std::int64_t kFirst = 1'797'350'401'123'456; // 2026-12-15T16:00:01.123456Z
constexpr int kProgramWaitMs = 60000;

struct Recorded {
    std::int64_t utcMicros = 0;
    QByteArray bytes;
};

// Bytes a recording and a capture must carry through unchanged, up to the longest the recorder keeps,
// spaced from none to a third of a second.
QList<Recorded> Fixture()
{
    QByteArray every(256, '\0');
    for (int b = 0; b < 256; ++b)
        every[b] = char(b);
    QByteArray large(1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 251);
    const QList<QByteArray> payloads{"/M80 Markets/Q04 first",
                                     "",
                                     every,
                                     QByteArray("a\r\nb\0c", 6),
                                     "\\@ not an arrival",
                                     "\\# not a note",
                                     large,
                                     "same microsecond",
                                     "/M80 last"};
    const QList<std::int64_t> after{0, 1, 2'500, 40'000, 40'999, 333'333, 334'000, 334'000, 350'001};
    QList<Recorded> recorded;
    for (qsizetype i = 0; i < payloads.size(); ++i)
        recorded << Recorded{kFirst + after[i], payloads[i]};
    return recorded;
}

QByteArray AsBytes(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Every datagram of the recordings in `folder`, oldest file first.
QList<QByteArray> DatagramsIn(const QString& folder, QStringList& problems)
{
    QList<QByteArray> datagrams;
    for (const QString& name : QDir(folder).entryList({"*.feed"}, QDir::Files, QDir::Name)) {
        std::ifstream file(QDir(folder).filePath(name).toStdString(), std::ios::binary);
        feed::FeedReader reader(file);
        while (std::optional<feed::FeedRecord> record = reader.Next()) {
            if (record->kind == feed::FeedRecord::Kind::Datagram)
                datagrams << AsBytes(record->bytes);
            else if (record->kind != feed::FeedRecord::Kind::Note)
                problems << name + ": " + QString::fromStdString(record->bytes);
        }
    }
    return datagrams;
}

} // namespace

class ExportRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void exportedAndReplayedGivesTheSameRecording();

private:
    QString Exported() const { return folder_->filePath("exported.pcapng"); }
    std::unique_ptr<QTemporaryDir> folder_;
};

void ExportRoundTripTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());

    QVERIFY(QDir(folder_->path()).mkpath("first/dravik-demo"));
    std::ofstream file(folder_->filePath("first/dravik-demo/2026-12-15T16-00-01.123456Z.feed").toStdString(),
                       std::ios::binary);
    file << feed::NoteLine("listening on 0.0.0.0:5555") << '\n';
    for (const Recorded& datagram : Fixture())
        file << feed::ArrivalLine({datagram.utcMicros, "10.0.0.7:4000"}) << '\n'
             << feed::EncodeEscapes(
                    std::string_view(datagram.bytes.constData(), std::size_t(datagram.bytes.size())))
             << '\n';
    file.close();
    QVERIFY(file);

    QProcess exporter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("XDG_STATE_HOME", folder_->filePath("first"));
    exporter.setProcessEnvironment(environment);
    exporter.start(DRAVIK_DEMO_PROGRAM, {"--export-pcapng", Exported()});
    QVERIFY(exporter.waitForFinished(kProgramWaitMs));
    QVERIFY2(exporter.exitStatus() == QProcess::NormalExit && exporter.exitCode() == 0,
             exporter.readAllStandardError().constData());
}

void ExportRoundTripTest::exportedAndReplayedGivesTheSameRecording()
{
    const QList<Recorded> fixture = Fixture();
    QList<QByteArray> payloads;
    for (const Recorded& datagram : fixture)
        payloads << datagram.bytes;

    // The recorder on a socket held as systemd holds it, so the sender's first datagram has a reader.
    HeldSocket socket;
    NotifySocket notify(folder_->filePath("notify"));
    RecorderRun recorder(folder_->filePath("second"), folder_->filePath("recorder.stderr"));
    QVERIFY(recorder.Start({{}, socket.Descriptor(), notify.Path(), {}, {}}));
    QTRY_VERIFY_WITH_TIMEOUT(notify.Status().startsWith("Recording"), kProgramWaitMs);

    QProcess replay;
    replay.start(DRAVIK_FEED_PROGRAM, {"--pcap", Exported(), "--timed", "--host", "127.0.0.1", "--port",
                                       QString::number(socket.Port())});
    QVERIFY(replay.waitForFinished(kProgramWaitMs));
    const QByteArray said = replay.readAllStandardError();
    QVERIFY2(replay.exitStatus() == QProcess::NormalExit && replay.exitCode() == 0, said.constData());
    QVERIFY2(said.contains(QByteArray::number(fixture.size()) + " datagrams sent"), said.constData());

    QTRY_VERIFY2_WITH_TIMEOUT(notify.Kept() == std::optional<std::uint64_t>(fixture.size()),
                              qPrintable("the recorder says: " + notify.Status() + "\n" + recorder.Errors()),
                              kProgramWaitMs);
    QVERIFY(recorder.Signal(SIGTERM));
    QCOMPARE(recorder.Wait(kProgramWaitMs), std::optional(0));

    QStringList problems;
    const QList<QByteArray> replayed = DatagramsIn(folder_->filePath("second/dravik-demo"), problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(replayed.size(), payloads.size());
    for (qsizetype i = 0; i < payloads.size(); ++i)
        QVERIFY2(replayed[i] == payloads[i], qPrintable(QString("datagram %1 differs").arg(i)));

    // What --timed waits for, read from the capture as the sender reads it.
    QStringList warnings;
    auto opened = sender::OpenCaptureFeed(
        Exported().toStdString(), std::nullopt, false,
        [&warnings](const std::string& text) { warnings << QString::fromStdString(text); });
    QVERIFY(std::holds_alternative<std::unique_ptr<sender::OutgoingFeed>>(opened));
    sender::OutgoingFeed& feed = *std::get<std::unique_ptr<sender::OutgoingFeed>>(opened);
    sender::RecordedSpacing spacing;
    QList<std::int64_t> offsets;
    QList<std::int64_t> recordedOffsets;
    std::string datagram;
    std::optional<std::int64_t> arrival;
    while (feed.Next(datagram, arrival)) {
        QVERIFY(arrival);
        QCOMPARE(AsBytes(datagram), payloads.value(offsets.size()));
        recordedOffsets << fixture.value(offsets.size()).utcMicros - kFirst;
        offsets << spacing.Next(arrival).count();
    }
    QVERIFY2(feed.Failure().empty(), feed.Failure().c_str());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    QCOMPARE(offsets, recordedOffsets);
}

QTEST_GUILESS_MAIN(ExportRoundTripTest)
#include "tst_export_roundtrip.moc"
