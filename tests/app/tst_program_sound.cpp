// The real program's bell where ALSA has no device to play into, as on a desktop without a sound card (a
// virtual machine, a remote session): the bulletin's bell falls back to the beep without a word on
// stderr. ALSA is made to find no device whatever the machine has: its configuration ends with a default
// device on a card that does not exist, read from a pipe, so the test knows when the bell has reached ALSA.

#include "tests/udp/UdpTestSupport.h"

#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace {

constexpr int kWaitMs = 20000;

} // namespace

class ProgramSoundTest : public QObject {
    Q_OBJECT

private slots:
    void noSoundDeviceLeavesStderrQuiet();
};

void ProgramSoundTest::noSoundDeviceLeavesStderrQuiet()
{
    if (!QLibrary(QStringLiteral("libcanberra.so.0")).load() ||
        !QLibrary(QStringLiteral("libasound.so.2")).load())
        QSKIP("no libcanberra or no ALSA library here: the bell never reaches ALSA");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString pipe = scratch.filePath(QStringLiteral("asound.conf"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), scratch.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // ALSA's own configuration first, as everywhere, then the pipe's; and ALSA, not a sound server.
    const QString system = QStringLiteral("/usr/share/alsa/alsa.conf");
    environment.insert(QStringLiteral("ALSA_CONFIG_PATH"),
                       QFile::exists(system) ? system + u':' + pipe : pipe);
    environment.insert(QStringLiteral("CANBERRA_DRIVER"), QStringLiteral("alsa"));

    const std::uint16_t port = udptest::FreeUdpPort();
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DRAVIK_DEMO_PROGRAM),
                  {QStringLiteral("--port"), QString::number(port), QStringLiteral("--listen"),
                   QStringLiteral("--no-record")});
    QVERIFY(program.waitForStarted());
    QVERIFY(QTest::qWaitFor([port] { return !udptest::PortIsFree(port); }, kWaitMs));
    udptest::Sender sender;
    QVERIFY(sender.Send(port, "/M80 a bulletin rings the bell"));

    // ALSA opens the pipe to read it as the bell opens its device; it reads on once the pipe is written.
    int writer = -1;
    QVERIFY2(QTest::qWaitFor(
                 [&writer, &pipe] {
                     writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                     return writer >= 0;
                 },
                 kWaitMs),
             "the bell did not reach ALSA");
    const QByteArray noDevice = "pcm.!default { type hw card \"DravikNoSuchCard\" }\n";
    QCOMPARE(::write(writer, noDevice.constData(), std::size_t(noDevice.size())), ssize_t(noDevice.size()));
    ::close(writer);

    // Closing waits for the bell's thread, which ends the open it is in before it goes.
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(kWaitMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!errors.contains(QStringLiteral("ALSA")), qPrintable(errors));
}

QTEST_GUILESS_MAIN(ProgramSoundTest)
#include "tst_program_sound.moc"
