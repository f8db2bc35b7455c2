// dravik-demo --export-pcapng: the real program exporting real recordings without a display; what it
// says, its exit codes, and the capture tshark reads from the file or from its standard output.

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "tests/capture/CaptureTools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

constexpr std::int64_t kStart = 1'797'000'000'000'000; // 2026-12-11T14:40:00Z

std::string Record(std::int64_t utc, const std::string& datagram)
{
    return feed::ArrivalLine({utc, "10.0.0.7:4000"}) + "\n" + feed::EncodeEscapes(datagram) + "\n";
}

QString Local(std::int64_t utc)
{
    return QDateTime::fromMSecsSinceEpoch(utc / 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

class ExportCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exports_data();
    void exports();

private:
    QTemporaryDir state_;
    QTemporaryDir out_;
};

void ExportCommandTest::initTestCase()
{
    QVERIFY(state_.isValid() && out_.isValid());
    QVERIFY(QDir(state_.path()).mkpath(QStringLiteral("dravik-demo")));
    std::ofstream file(
        state_.filePath(QStringLiteral("dravik-demo/2026-12-11T14-40-01.000000Z.feed")).toStdString(),
        std::ios::binary);
    file << feed::NoteLine("listening on 0.0.0.0:5555") << '\n';
    file << Record(kStart + 1'000'000, "first");
    file << Record(kStart + 2'000'000, "/M80 Ferry/Q04late");
    file << Record(kStart + 3'000'000, std::string("\0\r\n\xFF", 4));
}

void ExportCommandTest::exports_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE: the capture's path
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("payloads"); // as tshark reads them, in hex
    QTest::addColumn<QString>("saying");

    const QStringList all{"6669727374", QByteArray("/M80 Ferry/Q04late").toHex(), "000d0aff"};
    QTest::newRow("every datagram") << QStringList{"--export-pcapng", "FILE"} << 0 << all
                                    << "3 datagrams of 1 recording written to FILE, 1 interface";
    QTest::newRow("a range") << QStringList{"--export-pcapng",         "FILE",    "--since",
                                            Local(kStart + 1'500'000), "--until", Local(kStart + 2'500'000)}
                             << 0 << all.mid(1, 1)
                             << "1 datagram of 1 recording written to FILE, 1 interface";
    QTest::newRow("to standard output") << QStringList{"--export-pcapng", "-"} << 0 << all
                                        << "3 datagrams of 1 recording written to standard output";
    QTest::newRow("nothing in the range")
        << QStringList{"--export-pcapng", "FILE", "--since", Local(kStart + 3'500'000)} << 1 << QStringList{}
        << "no datagram recorded in the range (1 recording read in ";
    QTest::newRow("a folder that is not there")
        << QStringList{"--export-pcapng", "FOLDER/not/there.pcapng"} << 2 << QStringList{}
        << "the capture could not be written: FOLDER/not/there.pcapng.part: No such file or directory";
    QTest::newRow("a bad argument") << QStringList{"--export-pcapng", "FILE", "--since", "soon"} << 2
                                    << QStringList{} << "'soon' is no time";
}

void ExportCommandTest::exports()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QStringList, payloads);
    QFETCH(QString, saying);

    const QString file = out_.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + ".pcapng");
    for (QString& argument : arguments)
        argument.replace("FILE", file).replace("FOLDER", out_.path());
    saying.replace("FILE", file).replace("FOLDER", out_.path());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state_.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DRAVIK_DEMO_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(said.contains(saying), qPrintable(said));
    QCOMPARE(program.exitCode(), code);

    const QByteArray out = program.readAllStandardOutput();
    if (arguments.contains("-")) {
        QFile piped(file);
        QVERIFY(piped.open(QIODevice::WriteOnly));
        piped.write(out);
    } else {
        QVERIFY(out.isEmpty());
    }
    QCOMPARE(QFile::exists(file), code == 0);
    QVERIFY(!QFile::exists(file + ".part"));
    if (code != 0)
        return;
    QByteArray errors;
    QStringList read;
    for (const QStringList& row : capturetools::TsharkFields(file, {"udp.payload"}, errors))
        read << row.join('\t');
    QVERIFY2(errors.isEmpty(), errors.constData());
    QCOMPARE(read, payloads);
}

QTEST_GUILESS_MAIN(ExportCommandTest)
#include "tst_export_command.moc"
