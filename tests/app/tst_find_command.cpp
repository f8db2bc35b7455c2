// dravik-demo --find: the real program searching real recordings without a display; what it prints
// and its exit codes.

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

// In microseconds: an offset of 1'000'000 is one second, so the first record arrives at 14:40:01Z.
constexpr std::int64_t kStart = 1'797'000'000'000'000; // 2026-12-11T14:40:00Z

std::string Record(std::int64_t utc, const std::string& datagram)
{
    return feed::ArrivalLine({utc, "10.0.0.7:4000"}) + "\n" + feed::EncodeEscapes(datagram) + "\n";
}

// The program inherits this process's time zone with its environment, so both turn the same UTC
// time into the same local text.
QString Local(std::int64_t utc)
{
    return QDateTime::fromMSecsSinceEpoch(utc / 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

// initTestCase writes one recording before any row runs; for each row of prints_data, prints then
// runs the program once over it.
class FindCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void prints_data();
    void prints();

private:
    QTemporaryDir state_;
};

void FindCommandTest::initTestCase()
{
    QVERIFY(state_.isValid());
    QVERIFY(QDir(state_.path()).mkpath(QStringLiteral("dravik-demo")));
    std::ofstream file(
        state_.filePath(QStringLiteral("dravik-demo/2026-12-11T14-40-01.000000Z.feed")).toStdString(),
        std::ios::binary);
    file << Record(kStart + 1'000'000,
                   std::string(46, '.') + "!" + std::string(8, '.') + "Caf\xE9 at\r\nthe quai");
    file << Record(kStart + 2'000'000, "/M80 Ferry/Q04late");
    file << Record(kStart + 3'000'000, "torn?");
    file << feed::ArrivalLine({kStart + 4'000'000, "10.0.0.7:4000"}) << "\nferry torn";
}

void FindCommandTest::prints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("lines");
    const QString at1 = Local(kStart + 1'000'000) + QStringLiteral("\t10.0.0.7:4000\t");
    const QString at2 = Local(kStart + 2'000'000) + QStringLiteral("\t10.0.0.7:4000\t");
    QTest::newRow("line breaks shown as the views show them")
        << QStringList{"--find", QStringLiteral("caf\u00E9")} << 0
        << QStringList{at1 + QStringLiteral("log\tCaf\u00E9 at\u240D\u240Athe quai")};
    // The datagram's bytes hold no "+++", so this is found only if the rewritten text is searched.
    QTest::newRow("a bulletin as rewritten")
        << QStringList{"--find", "ferry +++"} << 0
        << QStringList{at2 + QStringLiteral("bulletin\tKivoNews0: Ferry +++ late")};
    QTest::newRow("raw, the torn line never") << QStringList{"--find", "ferry", "--kind", "raw"} << 0
                                              << QStringList{at2 + QStringLiteral("raw\t/M80 Ferry/Q04late")};
    QTest::newRow("with case, nothing")
        << QStringList{"--find", "FERRY", "--match-case"} << 1 << QStringList{};
    // The range starts at 2.5 seconds: the whole match at 2 is before it, and the torn one at 4 is
    // inside but still not found.
    QTest::newRow("before the range")
        << QStringList{"--find", "ferry", "--since", Local(kStart + 2'500'000)} << 1 << QStringList{};
    QTest::newRow("a bad argument") << QStringList{"--find", "ferry", "--kind", "ticker"} << 2
                                    << QStringList{};
}

void FindCommandTest::prints()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QStringList, lines);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever display or platform the test was started with must not reach the program.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state_.path());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DRAVIK_DEMO_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), code);
    QStringList printed = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n');
    // Output that ends in a line end splits into its lines and one empty string, and no output at
    // all into just the empty string. Taking it off serves both, and fails on a last line cut
    // short.
    QCOMPARE(printed.takeLast(), QString());
    QCOMPARE(printed, lines);
}

QTEST_GUILESS_MAIN(FindCommandTest)
#include "tst_find_command.moc"
