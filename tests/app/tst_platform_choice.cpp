// The window system the program starts on, from what the machine offers: a table of displays that answer,
// Qt plugins installed, --platform and QT_QPA_PLATFORM; and the probe of the displays named in the
// environment, against a display that answers and ones that do not.

#include "app/PlatformChoice.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using app::DisplayOffer;

// Lets the test table carry a DisplayOffer from addColumn to QFETCH.
Q_DECLARE_METATYPE(DisplayOffer)

namespace {

// What a GNOME or KDE Wayland session offers: its compositor and XWayland, both of Qt's plugins.
DisplayOffer WaylandSession()
{
    // The two names come first, then the four flags, all true; the table's other offers, except
    // the empty one, are made by taking something away from this one.
    return {QStringLiteral(":0"), QStringLiteral("wayland-0"), true, true, true, true};
}

// A Unix socket that takes connections, where a compositor's would be.
class ListeningSocket {
public:
    // A failure does not throw: it leaves Listening() false, which the test checks before it
    // probes. The path must fit in sun_path with room for a closing zero, as its length is not
    // checked here.
    explicit ListeningSocket(const QByteArray& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        // Zeroing the whole address also supplies the zero that ends the path, since memcpy copies
        // only the path's own bytes.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        // Each step runs only if the one before it succeeded. Nothing calls accept: the kernel
        // completes a connection as soon as it is queued, which is enough for a probe that only
        // asks whether the display answers.
        listening_ = fd_ >= 0 &&
                     bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 4) == 0;
    }
    // The socket's file stays behind in the folder, and goes when the QTemporaryDir is destroyed.
    ~ListeningSocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same descriptor a second time.
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    bool Listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

// Works on its own copy, so the caller's offer stays as it was and calls can be nested: the row
// "no display answers" takes away x11 and then wayland.
DisplayOffer Without(DisplayOffer offer, bool DisplayOffer::*what)
{
    offer.*what = false;
    return offer;
}

} // namespace

// The choice and the probe are tested apart: the table hands made-up offers to ChoosePlatform and
// needs no display, while probesTheDisplaysNamed runs ProbeDisplays on the real environment and a
// real socket.
class PlatformChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void choosesWhatTheMachineOffers_data();
    void choosesWhatTheMachineOffers();
    void probesTheDisplaysNamed();
};

void PlatformChoiceTest::choosesWhatTheMachineOffers_data()
{
    // The column forced stands for QT_QPA_PLATFORM and requested for --platform, with an empty
    // string for not given. An empty platform with an empty problem means that the choice is left
    // to Qt; an empty platform with a problem means that there is nothing to start on.
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<DisplayOffer>("offer");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("problem");

    const DisplayOffer session = WaylandSession();
    // Name and flag go together, as a display that is not named cannot answer. Both plugins stay,
    // so the rows for a missing plugin take it away themselves.
    DisplayOffer x11Only = session;
    x11Only.waylandName.clear();
    x11Only.wayland = false;
    DisplayOffer waylandOnly = session;
    waylandOnly.x11Name.clear();
    waylandOnly.x11 = false;
    const DisplayOffer none{};

    QTest::newRow("X11 and Wayland: X11, for the designed size and place") << ""
                                                                           << "" << session << "xcb"
                                                                           << "";
    QTest::newRow("X11 only") << ""
                              << "" << x11Only << "xcb"
                              << "";
    QTest::newRow("Wayland only") << ""
                                  << "" << waylandOnly << "wayland"
                                  << "";
    QTest::newRow("--platform wayland beside X11") << ""
                                                   << "wayland" << session << "wayland"
                                                   << "";
    QTest::newRow("--platform xcb") << ""
                                    << "xcb" << session << "xcb"
                                    << "";
    // The platform stays empty although one was forced, because Qt reads the variable itself.
    QTest::newRow("QT_QPA_PLATFORM wins over --platform") << "wayland"
                                                          << "xcb" << session << ""
                                                          << "";
    // Nothing is on offer here and still no problem is reported: a platform that needs neither
    // display is not held against the offer. The same goes for the list in the next row.
    QTest::newRow("QT_QPA_PLATFORM names a platform of Qt's own") << "offscreen"
                                                                  << "" << none << ""
                                                                  << "";
    QTest::newRow("QT_QPA_PLATFORM lists platforms for Qt to try") << "wayland;xcb"
                                                                   << "" << none << ""
                                                                   << "";
    QTest::newRow("an X server that does not answer: Wayland")
        << ""
        << "" << Without(session, &DisplayOffer::x11) << "wayland"
        << "";
    // The X server answers in this row, so an answer alone is not enough: the plugin must be there
    // too before X11 is chosen.
    QTest::newRow("no Qt X11 plugin: Wayland")
        << ""
        << "" << Without(session, &DisplayOffer::xcbPlugin) << "wayland"
        << "";
    QTest::newRow("no Qt Wayland beside X11: X11 as ever")
        << ""
        << "" << Without(session, &DisplayOffer::waylandPlugin) << "xcb"
        << "";

    // The display answers and only the plugin is missing, so the message must name the package and
    // not call the display silent.
    QTest::newRow("Wayland only, no Qt Wayland: the package named")
        << ""
        << "" << Without(waylandOnly, &DisplayOffer::waylandPlugin) << ""
        << "the Wayland display 'wayland-0' needs Qt's Wayland platform: install the package qt6-wayland";
    QTest::newRow("X11 only, no Qt X11 plugin: the package named")
        << ""
        << "" << Without(x11Only, &DisplayOffer::xcbPlugin) << ""
        << "the X display ':0' needs Qt's X11 platform: install the package qt6-qpa-plugins";
    QTest::newRow("no display named") << ""
                                      << "" << none << ""
                                      << "no display to show the window on: neither DISPLAY nor "
                                         "WAYLAND_DISPLAY is set";
    QTest::newRow("no display answers")
        << ""
        << "" << Without(Without(session, &DisplayOffer::x11), &DisplayOffer::wayland) << ""
        << "no display to show the window on: the X display ':0' and the Wayland display 'wayland-0' do "
           "not answer";
    // Only displays that are named appear in the message: here one, with "does not", where the row
    // above has two, with "do not".
    QTest::newRow("the one display named does not answer")
        << ""
        << "" << Without(x11Only, &DisplayOffer::x11) << ""
        << "no display to show the window on: the X display ':0' does not answer";
    // X11 would work here, but a platform asked for by name is not swapped for another. The two
    // rows below hold QT_QPA_PLATFORM to the same rule, with the variable named at the start of
    // the message.
    QTest::newRow("--platform wayland without Wayland") << ""
                                                        << "wayland" << x11Only << ""
                                                        << "--platform wayland: WAYLAND_DISPLAY is not set";
    QTest::newRow("QT_QPA_PLATFORM=wayland without Qt Wayland")
        << "wayland"
        << "" << Without(session, &DisplayOffer::waylandPlugin) << ""
        << "QT_QPA_PLATFORM=wayland: the Wayland display 'wayland-0' needs Qt's Wayland platform: install "
           "the package qt6-wayland";
    QTest::newRow("QT_QPA_PLATFORM=xcb, X server silent")
        << "xcb"
        << "" << Without(session, &DisplayOffer::x11) << ""
        << "QT_QPA_PLATFORM=xcb: the X display ':0' does not answer";
}

void PlatformChoiceTest::choosesWhatTheMachineOffers()
{
    QFETCH(QString, forced);
    QFETCH(QString, requested);
    QFETCH(DisplayOffer, offer);
    QFETCH(QString, platform);
    QFETCH(QString, problem);
    // The table has no column for an absent option, so an empty string becomes nullopt here;
    // forced is passed on as it is.
    const app::PlatformChoice choice =
        app::ChoosePlatform(forced, requested.isEmpty() ? std::nullopt : std::optional(requested), offer);
    QCOMPARE(choice.platform, platform);
    QCOMPARE(choice.problem, problem);
}

void PlatformChoiceTest::probesTheDisplaysNamed()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QByteArray socketPath = QFile::encodeName(runtime.filePath(QStringLiteral("wayland-test")));
    const ListeningSocket compositor(socketPath);
    QVERIFY(compositor.Listening());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    struct Case {
        const char* display;
        const char* wayland;
        bool answers;
    };
    const Case cases[] = {
        {"", "wayland-test", true},
        {":987", "", false},
        {"", "wayland-absent", false},
        {"", socketPath.constData(), true},
    };
    for (const Case& named : cases) {
        qputenv("DISPLAY", named.display);
        qputenv("WAYLAND_DISPLAY", named.wayland);
        const DisplayOffer offer = x11::ProbeDisplays();
        QCOMPARE(offer.x11Name, QString::fromLatin1(named.display));
        QCOMPARE(offer.waylandName, QString::fromLocal8Bit(named.wayland));
        QVERIFY(!offer.x11);
        QCOMPARE(offer.wayland, named.answers);
    }
    // Both of Qt's plugins are installed here (scripts/install-deps.sh).
    const DisplayOffer offer = x11::ProbeDisplays();
    QVERIFY(offer.xcbPlugin);
    QVERIFY(offer.waylandPlugin);
}

QTEST_GUILESS_MAIN(PlatformChoiceTest)
#include "tst_platform_choice.moc"
