// The real libcanberra, loaded as the program loads it: the sound theme's bell plays into a sound device
// that writes what it is given to a file (ALSA's file plugin over its null device), so the test hears it
// without a sound card. A missing library loads nothing; a missing sound driver does not open.

#include "sound/Canberra.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <link.h>

#include <cstring>

using sound::PlayResult;

namespace {

// The libcanberra drivers loaded in this process.
QStringList LoadedDrivers()
{
    QStringList drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* into) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/libcanberra-0.30/"))
                static_cast<QStringList*>(into)->append(QString::fromLocal8Bit(info->dlpi_name));
            return 0;
        },
        &drivers);
    return drivers;
}

} // namespace

class CanberraTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playsTheThemesBell();
    void keepsItsDriverLoadedAfterClosing();
    void loadsNothingWithoutTheLibrary();
    void doesNotOpenWithoutASoundDriver();

private:
    QTemporaryDir scratch_;
    QString heard_;
};

void CanberraTest::initTestCase()
{
    QVERIFY(scratch_.isValid());
    heard_ = scratch_.filePath(QStringLiteral("heard.raw"));
    QFile config(scratch_.filePath(QStringLiteral("asound.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("pcm.!default {\n"
                                "    type file\n"
                                "    slave.pcm \"null\"\n"
                                "    file \"%1\"\n"
                                "    format \"raw\"\n"
                                "}\n")
                     .arg(heard_)
                     .toUtf8());
    config.close();
    // The system's configuration first, then the device above as everyone's default.
    qputenv("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + QFile::encodeName(config.fileName()));
    qunsetenv("CANBERRA_DRIVER");
}

void CanberraTest::playsTheThemesBell()
{
    const std::unique_ptr<sound::EventSound> sound = sound::LoadCanberra("Dravik Demo tests", "dravik-demo");
    QVERIFY2(sound, "libcanberra.so.0 did not load (the package libcanberra0)");
    QVERIFY(sound->Open());
    QCOMPARE(sound->PlayBell(), PlayResult::Played);
    // The library plays on a thread of its own: the sound reaches the device a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(heard_).size() > 0, 10000);
}

void CanberraTest::keepsItsDriverLoadedAfterClosing()
{
    {
        const std::unique_ptr<sound::EventSound> sound =
            sound::LoadCanberra("Dravik Demo tests", "dravik-demo");
        QVERIFY(sound);
        QVERIFY(sound->Open());
        QCOMPARE(sound->PlayBell(), PlayResult::Played);
    }
    // The driver's playback thread may outlive the context: its code must still be there.
    QVERIFY2(!LoadedDrivers().isEmpty(), "the sound driver was unloaded with its context");
}

void CanberraTest::loadsNothingWithoutTheLibrary()
{
    QVERIFY(!sound::LoadCanberra("Dravik Demo tests", "dravik-demo", "libcanberra-absent.so.0"));
}

void CanberraTest::doesNotOpenWithoutASoundDriver()
{
    qputenv("CANBERRA_DRIVER", "absent");
    const std::unique_ptr<sound::EventSound> sound = sound::LoadCanberra("Dravik Demo tests", "dravik-demo");
    QVERIFY(sound);
    const bool opened = sound->Open();
    qunsetenv("CANBERRA_DRIVER");
    QVERIFY(!opened);
    QCOMPARE(sound->PlayBell(), PlayResult::Failed);
}

QTEST_GUILESS_MAIN(CanberraTest)
#include "tst_canberra.moc"
