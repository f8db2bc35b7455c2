// The remembered settings: what is written reads back the same; a file that cannot be read, or values
// that do not fit, leave the defaults and say so.

#include "app/Settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using app::Settings;

// Lets the test table carry whole Settings values from addColumn to QFETCH.
Q_DECLARE_METATYPE(Settings)

namespace {

// Ends the run with qFatal on failure, as QVERIFY returns without a value and cannot be used in a
// function that returns one. The file is closed on return, so its text is on disk before QSettings
// opens it.
QString WriteFile(const QTemporaryDir& folder, const QByteArray& text)
{
    const QString path = folder.filePath(QStringLiteral("dravik-demo.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Each test compares the whole Settings value and then the problem text, so a wrong value and a
// missing or needless message both fail.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void whatIsWrittenReadsBack_data();
    void whatIsWrittenReadsBack();
    void unreadableFileLeavesTheDefaults_data();
    void unreadableFileLeavesTheDefaults();
    void unusableValuesArePassedOver();
};

void SettingsTest::whatIsWrittenReadsBack_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::newRow("defaults") << Settings{};
    Settings chosen;
    chosen.port = QStringLiteral(" $1F ");
    chosen.geometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6);
    chosen.historyWidth = 250;
    chosen.bind = QStringLiteral("::1");
    chosen.groups = QStringList{QStringLiteral("ff15::1234%lo"), QStringLiteral("ff15::99")};
    chosen.recording = false;
    chosen.recordingCap = 500ull << 20;
    chosen.timeGutter = true;
    chosen.announceBulletins = true;
    chosen.announceLogLines = true;
    chosen.silence = std::chrono::seconds(45);
    QTest::newRow("every choice") << chosen;
    Settings announce;
    announce.announceLogLines = true;
    QTest::newRow("log lines announced, bulletins not") << announce;
    Settings one;
    one.groups = QStringList{QStringLiteral("239.1.2.3")};
    QTest::newRow("a single group stays a list") << one;
}

void SettingsTest::whatIsWrittenReadsBack()
{
    QFETCH(Settings, settings);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dravik-demo.conf"));
    {
        // The block ends the writer's life, and its destructor writes the file out before the
        // reader below is made.
        QSettings file(path, QSettings::IniFormat);
        app::WriteSettings(file, settings);
    }
    QSettings file(path, QSettings::IniFormat);
    QString problem;
    QVERIFY(app::ReadSettings(file, problem) == settings);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void SettingsTest::unreadableFileLeavesTheDefaults_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("unterminated section") << QByteArray("[listener\nport=1\n");
    // The text starts with a zero byte, so without the length of 12 it would be empty.
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\x02garbage\xff\xfe", 12);
    QTest::newRow("stray lines") << QByteArray("port\n=\n==\n[[]]\n");
}

void SettingsTest::unreadableFileLeavesTheDefaults()
{
    QFETCH(QByteArray, text);
    QTemporaryDir folder;
    QSettings file(WriteFile(folder, text), QSettings::IniFormat);
    QString problem;
    // A file that fails to parse is dropped whole: the port=1 in the first row must not get
    // through.
    QVERIFY(app::ReadSettings(file, problem) == Settings{});
    QVERIFY2(problem.contains(QStringLiteral("could not be read")), qPrintable(problem));
}

void SettingsTest::unusableValuesArePassedOver()
{
    QTemporaryDir folder;
    QSettings file(WriteFile(folder, "[listener]\n"
                                     "port=6000\n"
                                     "bind=somewhere\n"
                                     "groups=10.0.0.1\n"
                                     "[recording]\n"
                                     "enabled=perhaps\n"
                                     "cap=12\n"
                                     "[window]\n"
                                     "historyWidth=-5\n"
                                     "timeGutter=true\n"
                                     "[accessibility]\n"
                                     "announceBulletins=true\n"
                                     "announceLogLines=1\n"
                                     "[alerts]\n"
                                     "silenceSeconds=a while\n"),
                   QSettings::IniFormat);
    QString problem;
    Settings expected;
    expected.port = QStringLiteral("6000");
    expected.timeGutter = true;
    expected.announceBulletins = true;
    QVERIFY(app::ReadSettings(file, problem) == expected);
    for (const char* key : {"listener/bind", "listener/groups", "recording/enabled", "recording/cap",
                            "window/historyWidth", "accessibility/announceLogLines", "alerts/silenceSeconds"})
        QVERIFY2(problem.contains(QLatin1String(key)), qPrintable(problem));
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
