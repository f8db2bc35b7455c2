// The real window on a real compositor, in a session of weston-session.sh (Wayland only, Weston's
// XWayland, an XWayland of its own under openbox): started on the platform the program chooses there,
// listening, showing a bulletin sent by the real sender; the bell heard through the desktop's event sound,
// and as the X bell where there is none; the designed size as the desktop lets it hold; dialogs made
// transient for the window, as the desktop is told.

#include "app/MainWindow.h"
#include "app/PlatformChoice.h"
#include "console/ConsoleView.h"
#include "sound/Bell.h"
#include "sound/Canberra.h"
#include "tests/app/WindowControls.h"
#include "tests/udp/UdpTestSupport.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>
// The XKB header names a member "explicit", which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int kWaitMs = 10000;
const QSize kOuterSize(800, 576);

// A top-level window as the compositor shows it (weston-debug's scene graph).
struct View {
    QString title;
    QRect outer;  ///< the surface, frame and decoration included
    QRect opaque; ///< the part the client marked opaque: its content
};

QList<View> SceneGraph()
{
    QProcess debug;
    debug.start(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
    if (!debug.waitForFinished(kWaitMs))
        return {};
    static const QRegularExpression view(QStringLiteral("View \\d+ \\(.*top-level window '([^']*)'"));
    static const QRegularExpression box(
        QStringLiteral("(position|opaque): \\((-?\\d+), (-?\\d+)\\) -> \\((-?\\d+), (-?\\d+)\\)"));
    QList<View> views;
    bool inView = false;
    for (const QString& line : QString::fromUtf8(debug.readAllStandardOutput()).split(u'\n')) {
        if (const QRegularExpressionMatch match = view.match(line); match.hasMatch()) {
            views.append({match.captured(1), {}, {}});
            inView = true;
        } else if (line.contains(QLatin1String("View "))) {
            inView = false;
        } else if (const QRegularExpressionMatch match = box.match(line); inView && match.hasMatch()) {
            const QRect rectangle(QPoint(match.captured(2).toInt(), match.captured(3).toInt()),
                                  QPoint(match.captured(4).toInt() - 1, match.captured(5).toInt() - 1));
            (match.captured(1) == u"position" ? views.last().outer : views.last().opaque) = rectangle;
        }
    }
    return views;
}

/// The largest view titled `title`: the main window, where its dialogs share its title.
std::optional<View> FindView(const QString& title, bool largest = true)
{
    std::optional<View> found;
    for (const View& view : SceneGraph()) {
        if (view.title != title)
            continue;
        const bool larger = found && view.outer.width() > found->outer.width();
        if (!found || larger == largest)
            found = view;
    }
    return found;
}

QString Describe(const QRect& rectangle)
{
    return QStringLiteral("%1x%2 at %3,%4")
        .arg(rectangle.width())
        .arg(rectangle.height())
        .arg(rectangle.x())
        .arg(rectangle.y());
}

// The X server's side: the bells it rang (XKB's bell notify, which every bell on the server raises) and
// what its windows say of each other.
class XServer {
public:
    XServer() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        const std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&std::free)> xkb(
            xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr),
            &std::free);
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_xkb_id);
        if (!xkb || !xkb->supported || !extension || !extension->present)
            return;
        xkbEvent_ = extension->first_event;
        xcb_xkb_select_events(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0,
                              XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr);
        xcb_flush(connection_);
        ready_ = true;
    }
    ~XServer() { xcb_disconnect(connection_); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ready() const { return ready_; }

    /// Bells rung on the server since this connection was made.
    int Bells()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const auto* xkb = reinterpret_cast<const xcb_xkb_bell_notify_event_t*>(event);
            if ((event->response_type & 0x7f) == xkbEvent_ && xkb->xkbType == XCB_XKB_BELL_NOTIFY)
                ++bells_;
            std::free(event);
        }
        return bells_;
    }

    /// The window `window` says it is a dialog of (WM_TRANSIENT_FOR); 0 for none.
    xcb_window_t TransientFor(xcb_window_t window)
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                nullptr),
            &std::free);
        if (!property || xcb_get_property_value_length(property.get()) != 4)
            return 0;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
    }

private:
    xcb_connection_t* connection_;
    std::uint8_t xkbEvent_ = 0;
    bool ready_ = false;
    int bells_ = 0;
};

// What the program says to the compositor, as the compositor logs it (weston-debug's protocol stream).
class ProtocolLog {
public:
    ProtocolLog() { debug_.start(QStringLiteral("weston-debug"), {QStringLiteral("proto")}); }
    ~ProtocolLog()
    {
        debug_.kill();
        debug_.waitForFinished();
    }
    ProtocolLog(const ProtocolLog&) = delete;
    ProtocolLog& operator=(const ProtocolLog&) = delete;

    bool Started() { return debug_.waitForStarted(kWaitMs); }

    /// Every request logged so far, one a line.
    QString Text()
    {
        text_ += QString::fromUtf8(debug_.readAllStandardOutput());
        return text_;
    }

private:
    QProcess debug_;
    QString text_;
};

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsOnTheSessionsPlatform();
    void showsABulletinFromTheSenderWithTheBell();
    void beepsWhereThereIsNoEventSound();
    void keepsTheDesignedSize();
    void dialogsAreTheWindows();

private:
    bool Native() const { return mode_ == u"wayland"; }
    /// Sends `datagram` with the real sender and waits until the echo box shows it.
    bool Deliver(const QByteArray& datagram);
    /// The xdg_toplevel the program made first: the main window's.
    QString MainToplevel();
    struct DialogFacts {
        bool shown = false;
        bool transientForWindow = false;
        bool desktopTold = false;
        QRect geometry;
        QString title;
    };
    /// `open` shows a dialog of the window and returns once it is closed; the facts are taken while it
    /// shows, then it is closed.
    DialogFacts OpenDialog(const std::function<void()>& open);
    /// Facts of a dialog that shows now.
    DialogFacts Inspect(QWidget* dialog);

    QString mode_;
    QTemporaryDir scratch_;
    QString heard_;
    std::unique_ptr<ProtocolLog> protocol_;
    std::unique_ptr<XServer> x11_;
    std::unique_ptr<app::MainWindow> window_;
    std::unique_ptr<WindowControls> ui_;
    std::uint16_t port_ = 0;
};

void DesktopSessionTest::initTestCase()
{
    mode_ = qEnvironmentVariable("DRAVIK_SESSION");
    QVERIFY2(!mode_.isEmpty(), "run by weston-session.sh, which names the session in DRAVIK_SESSION");
    QVERIFY(scratch_.isValid());

    // The desktop's sound: a sound device that writes what it plays to a file.
    heard_ = scratch_.filePath(QStringLiteral("heard.raw"));
    QFile config(scratch_.filePath(QStringLiteral("asound.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("pcm.!default { type file slave.pcm \"null\" file \"%1\" format \"raw\" }\n")
                     .arg(heard_)
                     .toUtf8());
    config.close();
    qputenv("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + QFile::encodeName(config.fileName()));

    if (Native()) {
        protocol_ = std::make_unique<ProtocolLog>();
        QVERIFY(protocol_->Started());
        // The stream starts with the next request logged.
        QTest::qWait(200);
    } else {
        x11_ = std::make_unique<XServer>();
        QVERIFY2(x11_->Ready(), "no XKB on the X server");
    }

    // The local host as the seam answers it, whatever the machine's resolver does.
    window_ = std::make_unique<app::MainWindow>(
        [faults = std::make_shared<udptest::Faults>()] { return udptest::MakeFaultyApi(faults); });
    ui_ = std::make_unique<WindowControls>(*window_);
    port_ = udptest::FreeUdpPort();
    ui_->portEdit->setText(QString::number(port_));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kWaitMs));
    ui_->startButton->click();
    QVERIFY(ui_->stopButton->isEnabled());
}

void DesktopSessionTest::cleanupTestCase()
{
    ui_.reset();
    window_.reset();
}

void DesktopSessionTest::startsOnTheSessionsPlatform()
{
    const app::DisplayOffer offer = x11::ProbeDisplays();
    QVERIFY(offer.wayland);
    QCOMPARE(offer.x11, !Native());
    // Where X11 is there too, it is chosen: the designed size and place hold there.
    QCOMPARE(QGuiApplication::platformName(), Native() ? QStringLiteral("wayland") : QStringLiteral("xcb"));
}

bool DesktopSessionTest::Deliver(const QByteArray& datagram)
{
    QProcess feed;
    feed.start(QStringLiteral(DRAVIK_FEED_PROGRAM),
               {QStringLiteral("--file"), QStringLiteral("-"), QStringLiteral("--host"),
                QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port_)});
    feed.write(datagram + '\n');
    feed.closeWriteChannel();
    if (!feed.waitForFinished(kWaitMs) || feed.exitCode() != 0) {
        qWarning("dravik-feed: %s", feed.readAllStandardError().constData());
        return false;
    }
    return QTest::qWaitFor([&] { return ui_->echoEdit->text() == QString::fromLatin1(datagram); }, kWaitMs);
}

void DesktopSessionTest::showsABulletinFromTheSenderWithTheBell()
{
    QVERIFY(Deliver("/M80 Storm warning"));
    QVERIFY(ui_->history->toPlainText().startsWith(QStringLiteral("KivoNews0: Storm warning")));
    // The window's own bell: the sound theme's bell through libcanberra, played into the device.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(heard_).size() > 0, kWaitMs);
    if (x11_) {
        QTest::qWait(3 * int(sound::Bell::Interval.count()));
        QCOMPARE(x11_->Bells(), 0);
    }
}

void DesktopSessionTest::beepsWhereThereIsNoEventSound()
{
    auto* bell = new sound::Bell(
        [] { return sound::LoadCanberra("Dravik Demo", "dravik-demo", "libcanberra-absent.so.0"); },
        &QApplication::beep, window_.get());
    window_->SetBeep([bell] { bell->Ring(); });
    const qint64 heardBefore = QFileInfo(heard_).size();

    QVERIFY(Deliver("/M81 Goal"));
    if (x11_) {
        // The X bell, as the X server tells its clients.
        QTRY_COMPARE_WITH_TIMEOUT(x11_->Bells(), 1, kWaitMs);
    } else {
        // Qt has no bell on Wayland: nothing sounds, and nothing else goes wrong.
        QTest::qWait(3 * int(sound::Bell::Interval.count()));
        QVERIFY(Deliver("/M81 Second goal"));
        QVERIFY(ui_->history->toPlainText().startsWith(QStringLiteral("KivoNews1: Second goal")));
    }
    QCOMPARE(QFileInfo(heard_).size(), heardBefore);
}

QString DesktopSessionTest::MainToplevel()
{
    static const QRegularExpression title(
        QStringLiteral("rq (xdg_toplevel@\\d+)\\.set_title\\(\"Dravik Demo\"\\)"));
    return title.match(protocol_->Text()).captured(1);
}

void DesktopSessionTest::keepsTheDesignedSize()
{
    const QMargins frame = window_->windowHandle()->frameMargins();
    if (mode_ == u"wayland") {
        // Weston draws no frame for a Wayland client: Qt decorates the window and knows that frame.
        QVERIFY(!frame.isNull());
        QCOMPARE(window_->size(), kOuterSize.shrunkBy(frame));
        std::optional<View> main;
        QTRY_VERIFY_WITH_TIMEOUT(
            (main = FindView(QStringLiteral("Dravik Demo"))) && main->outer.size() == kOuterSize, kWaitMs);
        qInfo("the compositor shows the window %s, its content %s; Qt's frame %d, %d, %d, %d (left, top, "
              "right, bottom)",
              qPrintable(Describe(main->outer)), qPrintable(Describe(main->opaque)), frame.left(),
              frame.top(), frame.right(), frame.bottom());
        QCOMPARE(main->opaque.size(), window_->size());
        QVERIFY(protocol_->Text().contains(QLatin1String("set_window_geometry(0, 0, 800, 576)")));
    } else if (mode_ == u"xwayland") {
        // Weston's own X window manager states no frame: the client area takes the outer size, made where
        // the centred outer rectangle begins, as Weston places an X window where it first appears.
        QCOMPARE(window_->size(), kOuterSize);
        std::optional<View> main;
        QTRY_VERIFY_WITH_TIMEOUT((main = FindView(QStringLiteral("Dravik Demo"))).has_value(), kWaitMs);
        const QPoint offCentre = main->outer.center() - window_->screen()->geometry().center();
        qInfo("the compositor shows the window %s (Weston's frame and shadow included), its content %s; "
              "%d, %d from the centre",
              qPrintable(Describe(main->outer)), qPrintable(Describe(main->opaque)), offCentre.x(),
              offCentre.y());
        // Weston counts the one-pixel line of its frame around the content as opaque.
        QCOMPARE(main->opaque.size(), kOuterSize + QSize(2, 2));
        // Within Weston's frame, which it does not state.
        QVERIFY(std::abs(offCentre.x()) <= 32 && std::abs(offCentre.y()) <= 32);
    } else {
        // openbox states its frame: the outer size and the centred place hold exactly.
        QTRY_COMPARE_WITH_TIMEOUT(window_->frameGeometry().size(), kOuterSize, kWaitMs);
        QVERIFY(!window_->windowHandle()->frameMargins().isNull());
        const QPoint offCentre =
            window_->frameGeometry().center() - window_->screen()->availableGeometry().center();
        qInfo("outer %s, client %s", qPrintable(Describe(window_->frameGeometry())),
              qPrintable(Describe(window_->geometry())));
        QVERIFY(offCentre.manhattanLength() <= 2);
    }
}

DesktopSessionTest::DialogFacts DesktopSessionTest::Inspect(QWidget* dialog)
{
    DialogFacts facts;
    facts.shown = dialog && QTest::qWaitForWindowExposed(dialog, kWaitMs);
    if (!facts.shown)
        return facts;
    facts.title = dialog->windowTitle();
    facts.transientForWindow = dialog->windowHandle()->transientParent() == window_->windowHandle();
    if (x11_) {
        facts.desktopTold =
            x11_->TransientFor(xcb_window_t(dialog->winId())) == xcb_window_t(window_->winId());
        // openbox frames it where Qt put it; under Weston's X window manager only the compositor knows.
        static_cast<void>(QTest::qWaitFor(
            [dialog] { return dialog->width() > 1 && !dialog->windowHandle()->frameMargins().isNull(); },
            mode_ == u"xwayland-openbox" ? kWaitMs : 200));
        facts.geometry = dialog->frameGeometry();
        if (mode_ == u"xwayland") {
            if (const std::optional<View> view = FindView(facts.title, false))
                facts.geometry = view->outer;
        }
    } else {
        const QString parent = MainToplevel();
        QTest::qWait(200);
        facts.desktopTold =
            !parent.isEmpty() && protocol_->Text().contains(QStringLiteral(".set_parent(%1)").arg(parent));
        if (const std::optional<View> view = FindView(facts.title, false))
            facts.geometry = view->outer;
    }
    return facts;
}

DesktopSessionTest::DialogFacts DesktopSessionTest::OpenDialog(const std::function<void()>& open)
{
    DialogFacts facts;
    QTimer::singleShot(0, this, [this, &facts] {
        QWidget* dialog = nullptr;
        if (QTest::qWaitFor([&dialog] { return (dialog = QApplication::activeModalWidget()) != nullptr; },
                            kWaitMs))
            facts = Inspect(dialog);
        if (dialog)
            dialog->close();
    });
    open();
    return facts;
}

void DesktopSessionTest::dialogsAreTheWindows()
{
    QRect window = window_->frameGeometry();
    if (mode_ != u"xwayland-openbox") {
        const std::optional<View> main = FindView(QStringLiteral("Dravik Demo"));
        QVERIFY(main);
        window = main->outer;
    }

    // The error box of a port text that is no port, raised by a handler of the window.
    ui_->stopButton->click();
    ui_->portEdit->setText(QStringLiteral("no such port"));
    ui_->startButton->click();
    QMessageBox* errorBox = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((errorBox = window_->findChild<QMessageBox*>()) != nullptr, kWaitMs);
    const DialogFacts error = Inspect(errorBox);
    errorBox->close();

    const DialogFacts about =
        OpenDialog([this] { window_->findChild<QAction*>(QStringLiteral("about"))->trigger(); });
    const DialogFacts address =
        OpenDialog([this] { window_->findChild<QAction*>(QStringLiteral("listenAddress"))->trigger(); });

    for (const DialogFacts& facts : {error, about, address}) {
        qInfo("%s: %s; the window %s", qPrintable(facts.title), qPrintable(Describe(facts.geometry)),
              qPrintable(Describe(window)));
        QVERIFY(facts.shown);
        QVERIFY2(facts.transientForWindow, qPrintable(facts.title));
        QVERIFY2(facts.desktopTold, qPrintable(facts.title));
        // Where the desktop places dialogs over the window they belong to, as GNOME and KDE do on X11.
        if (mode_ == u"xwayland-openbox")
            QVERIFY2(window.contains(facts.geometry.center()), qPrintable(facts.title));
    }
}

int main(int argc, char** argv)
{
    // The platform the program would choose in this session.
    const app::PlatformChoice choice =
        app::ChoosePlatform(qEnvironmentVariable("QT_QPA_PLATFORM"), std::nullopt, x11::ProbeDisplays());
    if (!choice.problem.isEmpty()) {
        qCritical("%s", qPrintable(choice.problem));
        return 1;
    }
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform.toLatin1());
    QApplication application(argc, argv);
    DesktopSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_session.moc"
