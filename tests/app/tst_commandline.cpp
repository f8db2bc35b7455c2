// The command line: a table of arguments read into the run's options or refused with a message and
// exit code 2; and the real program answering --help, --version and a bad argument without a display.

#include "app/Application.h"
#include "app/CommandLine.h"

#include <QDateTime>
#include <QProcess>
#include <QTest>

using app::EarlyExit;
using app::LaunchOptions;

// Lets a QVariant hold the options, which a test table's column and QFETCH need.
Q_DECLARE_METATYPE(LaunchOptions)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsWhatItIsGiven_data();
    void readsWhatItIsGiven();
    void refusesWhatItCannotUse_data();
    void refusesWhatItCannotUse();
    void programAnswersWithoutADisplay_data();
    void programAnswersWithoutADisplay();
};

// Qt Test calls this once, before the first table is filled. It acts on this process only; the
// program started by programAnswersWithoutADisplay is a process of its own.
void CommandLineTest::initTestCase()
{
    app::Identify();
}

void CommandLineTest::readsWhatItIsGiven_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<LaunchOptions>("expected");

    QTest::newRow("nothing") << QStringList{} << LaunchOptions{};
    LaunchOptions port;
    port.port = QStringLiteral(" $1F ");
    QTest::newRow("port as typed, blanks and all") << QStringList{"--port", " $1F "} << port;
    LaunchOptions service;
    service.port = QStringLiteral("domain");
    service.listen = true;
    QTest::newRow("short options, service name") << QStringList{"-p", "domain", "-l"} << service;
    LaunchOptions local;
    local.bind = QStringLiteral("::1");
    QTest::newRow("IPv6 loopback") << QStringList{"--bind=::1"} << local;
    LaunchOptions groups;
    groups.groups = QStringList{"239.1.2.3", "239.4.5.6%lo"};
    QTest::newRow("groups repeat, one on an interface")
        << QStringList{"--group", "239.1.2.3", "--group", "239.4.5.6%lo"} << groups;
    LaunchOptions sixGroup;
    sixGroup.bind = QStringLiteral("::");
    sixGroup.groups = QStringList{"ff15::1234%lo"};
    QTest::newRow("IPv6 group on the IPv6 wildcard")
        << QStringList{"--bind", "::", "--group", "ff15::1234%lo"} << sixGroup;
    LaunchOptions find;
    find.find = searchui::FindRequest{};
    find.find->text = QStringLiteral("caf\u00E9");
    find.find->kinds = unsigned(search::Kind::Raw) | unsigned(search::Kind::Bulletin);
    find.find->wholeWord = true;
    find.find->sinceUtc = QDateTime(QDate(2026, 12, 15), QTime(16, 0)).toMSecsSinceEpoch() * 1000;
    QTest::newRow("find, kinds repeated, a local time")
        << QStringList{"--find",          QStringLiteral("caf\u00E9"),
                       "--kind",          "raw",
                       "--kind",          "bulletin",
                       "--whole-word",    "--since",
                       "2026-12-15T16:00"}
        << find;
    LaunchOptions exported;
    exported.exportPcapng = searchui::ExportRequest{
        QStringLiteral("out.pcapng"), QDateTime(QDate(2026, 12, 15), QTime(9, 14)).toMSecsSinceEpoch() * 1000,
        QDateTime(QDate(2026, 12, 15), QTime(10, 0)).toMSecsSinceEpoch() * 1000};
    QTest::newRow("export in a range") << QStringList{"--export-pcapng",  "out.pcapng", "--since",
                                                      "2026-12-15 09:14", "--until",    "2026-12-15 10:00"}
                                       << exported;
    LaunchOptions piped;
    piped.exportPcapng = searchui::ExportRequest{QStringLiteral("-"), std::nullopt, std::nullopt};
    QTest::newRow("export to standard output") << QStringList{"--export-pcapng=-"} << piped;
    LaunchOptions quiet;
    quiet.recording = false;
    QTest::newRow("no recording") << QStringList{"--no-record"} << quiet;
    LaunchOptions capped;
    capped.recording = true;
    capped.recordingCap = 500ull << 20;
    QTest::newRow("recording with a cap") << QStringList{"--record", "--record-cap", "500M"} << capped;
    LaunchOptions native;
    native.platform = QStringLiteral("wayland");
    QTest::newRow("native Wayland") << QStringList{"--platform", "wayland"} << native;
    LaunchOptions watched;
    watched.watchWords = QStringList{"gold", "crude oil"};
    QTest::newRow("watch words repeat") << QStringList{"--watch", "gold", "--watch=crude oil"} << watched;
    LaunchOptions following;
    following.follow = true;
    following.silence = std::chrono::seconds(30);
    QTest::newRow("follow, with a silence alert") << QStringList{"--follow", "--silence", "30"} << following;
    LaunchOptions played;
    played.open =
        playback::PlaybackRequest{{"/recordings/of/monday"},
                                  QDateTime(QDate(2026, 12, 15), QTime(9, 14)).toMSecsSinceEpoch() * 1000,
                                  QDateTime(QDate(2026, 12, 15), QTime(10, 0)).toMSecsSinceEpoch() * 1000};
    played.recording = false;
    QTest::newRow("open a folder between two local times")
        << QStringList{"--open",  "/recordings/of/monday", "--since",    "2026-12-15 09:14",
                       "--until", "2026-12-15T10:00",      "--no-record"}
        << played;
    LaunchOptions noAlert;
    noAlert.silence = std::chrono::seconds(0);
    QTest::newRow("no silence alert in this run") << QStringList{"--silence=0"} << noAlert;
}

void CommandLineTest::readsWhatItIsGiven()
{
    QFETCH(QStringList, arguments);
    QFETCH(LaunchOptions, expected);
    const auto parsed = app::ParseCommandLine(arguments);
    const auto* options = std::get_if<LaunchOptions>(&parsed);
    // The message may be evaluated even when the check passes, and std::get throws if the variant
    // holds options, so the text is fetched only after a refusal.
    QVERIFY2(options, options ? "" : qPrintable(std::get<EarlyExit>(parsed).text));
    QVERIFY(*options == expected);
}

void CommandLineTest::refusesWhatItCannotUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");

    QTest::newRow("unknown option") << QStringList{"--colour"} << "Unknown option 'colour'";
    QTest::newRow("missing value") << QStringList{"--port"} << "Missing value after '--port'";
    QTest::newRow("stray argument") << QStringList{"5555"} << "unexpected argument '5555'";
    QTest::newRow("no address") << QStringList{"--bind", "localhost"}
                                << "'localhost' is no IPv4 or IPv6 address";
    QTest::newRow("IPv4 with a scope")
        << QStringList{"--bind", "127.0.0.1%lo"} << "is no IPv4 or IPv6 address";
    QTest::newRow("group not multicast")
        << QStringList{"--group", "10.0.0.1"} << "'10.0.0.1' is no multicast address";
    QTest::newRow("group on no interface")
        << QStringList{"--group", "239.1.1.1%nosuchif0"} << "there is no network interface 'nosuchif0'";
    QTest::newRow("groups of both versions")
        << QStringList{"--group", "239.1.1.1", "--group", "ff15::1"} << "not of the same IP version";
    QTest::newRow("group and address of different versions")
        << QStringList{"--bind", "::1", "--group", "239.1.1.1"} << "not of the same IP version";
    QTest::newRow("record and not") << QStringList{"--record", "--no-record"} << "contradict";
    QTest::newRow("cap too small") << QStringList{"--record-cap", "1K"} << "'1K' is no size of at least 1M";
    QTest::newRow("cap not a size") << QStringList{"--record-cap", "lots"} << "'lots' is no size";
    QTest::newRow("no such platform")
        << QStringList{"--platform", "x11"} << "--platform takes xcb or wayland, not 'x11'";
    QTest::newRow("find without a text") << QStringList{"--find", ""} << "--find needs a text";
    QTest::newRow("find a character the feed cannot send")
        << QStringList{"--find", QStringLiteral("\u65E5")} << "is not a character the feed can send";
    QTest::newRow("find of an unknown kind")
        << QStringList{"--find", "x", "--kind", "ticker"} << "'ticker' is no kind of text";
    QTest::newRow("find since no time")
        << QStringList{"--find", "x", "--since", "noon"} << "'noon' is no time";
    QTest::newRow("a time without find") << QStringList{"--until", "12:00"} << "--until goes with --find";
    QTest::newRow("export without a file")
        << QStringList{"--export-pcapng", ""} << "--export-pcapng needs a file";
    QTest::newRow("export until no time")
        << QStringList{"--export-pcapng", "x", "--until", "later"} << "'later' is no time";
    QTest::newRow("export and find") << QStringList{"--export-pcapng", "x", "--find", "y"}
                                     << "exclude each other";
    QTest::newRow("export of a kind")
        << QStringList{"--export-pcapng", "x", "--kind", "raw"} << "--kind goes with --find";
    QTest::newRow("watch for nothing") << QStringList{"--watch="} << "--watch needs some text";
    QTest::newRow("open and listen") << QStringList{"--open", "a.feed", "-l"}
                                     << "--open and --listen contradict";
    QTest::newRow("open and follow") << QStringList{"--follow", "--open", "a.feed"}
                                     << "--open and --follow contradict";
    QTest::newRow("open and find") << QStringList{"--open", "a.feed", "--find", "x"}
                                   << "--open and --find contradict";
    QTest::newRow("open and export") << QStringList{"--open", "a.feed", "--export-pcapng", "x.pcapng"}
                                     << "--open and --export-pcapng contradict";
    QTest::newRow("open nothing") << QStringList{"--open", ""} << "--open needs a recording or a folder";
    QTest::newRow("open until no time")
        << QStringList{"--open", "a.feed", "--until", "later"} << "'later' is no time";
    QTest::newRow("open with a search's kind")
        << QStringList{"--open", "a.feed", "--kind", "raw"} << "--kind goes with --find";
    QTest::newRow("listen and follow") << QStringList{"--listen", "--follow"} << "contradict";
    QTest::newRow("silence below none")
        << QStringList{"--silence", "-1"} << "'-1' is no number of seconds (0 to 86400)";
    QTest::newRow("silence beyond a day") << QStringList{"--silence", "86401"} << "'86401' is no number";
    QTest::newRow("silence no number") << QStringList{"--silence", "1m"} << "'1m' is no number";
}

void CommandLineTest::refusesWhatItCannotUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const auto parsed = app::ParseCommandLine(arguments);
    const auto* exit = std::get_if<EarlyExit>(&parsed);
    // A failed QVERIFY returns from the test, so the lines below never follow a null pointer.
    QVERIFY(exit);
    QCOMPARE(exit->code, 2);
    QVERIFY2(exit->text.contains(says), qPrintable(exit->text));
    // One line, naming the program and where to look.
    QCOMPARE(exit->text.count(u'\n'), 1);
    QVERIFY(exit->text.startsWith(QStringLiteral("dravik-demo: ")));
}

void CommandLineTest::programAnswersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--group <address[%interface]>";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "dravik-demo 1.";
    QTest::newRow("bad argument") << QStringList{"--bind", "nowhere"} << 2
                                  << "'nowhere' is no IPv4 or IPv6 address";
    QTest::newRow("open and listen") << QStringList{"--open", "monday.feed", "--listen"} << 2
                                     << "dravik-demo: --open and --listen contradict each other";
    // One line where Qt would abort.
    QTest::newRow("no display") << QStringList{} << 1
                                << "dravik-demo: no display to show the window on: neither DISPLAY nor "
                                   "WAYLAND_DISPLAY is set\n";
    QTest::newRow("native Wayland without Wayland")
        << QStringList{"--platform", "wayland"} << 1
        << "dravik-demo: --platform wayland: WAYLAND_DISPLAY is not set\n";
}

void CommandLineTest::programAnswersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, says);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A desktop session running the tests would pass its display on, and the program could open
    // its window instead of exiting. QT_QPA_PLATFORM goes too, as it could select a platform that
    // needs no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DRAVIK_DEMO_PROGRAM), arguments);
    // False after ten seconds, or when the program could not be started.
    QVERIFY(program.waitForFinished(10000));
    // Checked before the code, which means nothing after a crash; an abort inside Qt would show up
    // here.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), code);
    // Answers are expected on standard output and refusals on standard error, so a message sent to
    // the wrong stream fails the row.
    const QString output =
        QString::fromLocal8Bit(code == 0 ? program.readAllStandardOutput() : program.readAllStandardError());
    QVERIFY2(output.contains(says), qPrintable(output));
}

// Makes a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
