// The window goes away cleanly while datagrams keep pouring in: closed and destroyed, ended through the
// event loop as the program ends, and stopped and started again, all under a flood from another thread.
// Under the sanitizer build any use of a freed listener, notifier or view is reported here.

#include "tests/app/WindowFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using app::MainWindow;

using namespace std::string_literals;

namespace {

// What the flood sends in turn: every kind the window treats differently, hostile bytes included.
std::vector<std::string> FloodDatagrams()
{
    std::string noise(65507, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) % 256);
    std::string full = LoggedDatagram("tail\0with NUL\r\nCR LF\n\nLF LF\rCR <img src=x> /M81/G57 goal"s);
    full.resize(1024, 'x');
    return {
        noise,
        std::string(1025, '!'),
        full,
        "news /M80 <img src=x> Markets /Q04 <b>Stocks</b> rise EK/,12:00 /7121 Close",
        "",
        LoggedDatagram("short"),
        "/M81/F04 segment/T/G57\0after NUL /Q04"s,
        std::string(46, '\n') + "!" + std::string(600, '\n'),
    };
}

// Sends the flood's datagrams round and round to 127.0.0.1 from a thread of its own until stopped.
class Flood {
public:
    explicit Flood(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
    {
        address_.sin_family = AF_INET;
        address_.sin_port = htons(port);
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        thread_ = std::thread([this] { Run(); });
    }
    ~Flood()
    {
        Stop();
        if (socket_ >= 0)
            ::close(socket_);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool Running() const { return !stop_ && thread_.joinable(); }
    long long Sent() const { return sent_; }

private:
    void Run()
    {
        const std::vector<std::string> datagrams = FloodDatagrams();
        for (std::size_t i = 0; !stop_; ++i) {
            const std::string& datagram = datagrams[i % datagrams.size()];
            if (::sendto(socket_, datagram.data(), datagram.size(), 0,
                         reinterpret_cast<const sockaddr*>(&address_), sizeof address_) >= 0)
                ++sent_;
        }
    }

    int socket_;
    sockaddr_in address_{};
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

long long LogAppends(MainWindow& form)
{
    const WindowControls ui(form);
    return static_cast<long long>(ui.trafficLog->Lines().Revision());
}

// What the window has handled by now, of both kinds that reach a view: log lines and bulletins.
class Handled {
public:
    explicit Handled(WindowFixture& fixture)
        : fixture_(fixture), appends_(LogAppends(fixture.form())), beeps_(fixture.beeps())
    {
    }

    // More than a few datagrams of each kind since then.
    bool Grown() const
    {
        return LogAppends(fixture_.form()) > appends_ + 20 && fixture_.beeps() > beeps_ + 20;
    }

private:
    WindowFixture& fixture_;
    long long appends_;
    int beeps_;
};

// Waits until the window has handled datagrams of each kind since the call.
bool TakesDatagrams(WindowFixture& fixture)
{
    const Handled before(fixture);
    return QTest::qWaitFor([&] { return before.Grown(); }, 20000);
}

// The window, listening, under a flood; the fixture is held by pointer so a test can destroy it first.
struct FloodedWindow {
    std::unique_ptr<WindowFixture> fixture = std::make_unique<WindowFixture>();
    const std::uint16_t port = fixture->port();
    std::optional<Flood> flood;

    // Clicks Start and lets the flood loose on the port.
    bool Start()
    {
        if (!fixture->Start())
            return false;
        flood.emplace(port);
        return true;
    }
};

} // namespace

class ShutdownUnderLoadTest : public QObject {
    Q_OBJECT

private slots:
    void closeAndDestroyWhileDatagramsPourIn();
    void destroyWithoutCloseWhileDatagramsPourIn();
    void stopAndStartAgainWhileDatagramsPourIn();
    void closingEndsTheEventLoopWithZeroUnderLoad();
};

void ShutdownUnderLoadTest::closeAndDestroyWhileDatagramsPourIn()
{
    FloodedWindow window;
    QVERIFY(window.Start());
    QVERIFY(TakesDatagrams(*window.fixture));
    MainWindow& form = window.fixture->form();

    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    // A closed window still listens until it is destroyed; it must go on handling what arrives.
    const long long appendsAtClose = LogAppends(form);
    QVERIFY(QTest::qWaitFor([&] { return LogAppends(form) > appendsAtClose; }, 20000));

    const long long sentBefore = window.flood->Sent();
    window.fixture.reset();
    QVERIFY(window.flood->Running());
    // The port is free at once, and the flood goes on into the void without a listener.
    QVERIFY(udptest::PortIsFree(window.port));
    QVERIFY(QTest::qWaitFor([&] { return window.flood->Sent() > sentBefore; }, 20000));
    // Events that were queued for the window must find nothing of it.
    QTest::qWait(50);
    window.flood->Stop();
}

void ShutdownUnderLoadTest::destroyWithoutCloseWhileDatagramsPourIn()
{
    FloodedWindow window;
    QVERIFY(window.Start());
    QVERIFY(TakesDatagrams(*window.fixture));

    // Straight from handling datagrams, shown, with frames and notifications still due.
    window.fixture.reset();
    QVERIFY(udptest::PortIsFree(window.port));
    QTest::qWait(50);
    QVERIFY(window.flood->Running());
    window.flood->Stop();
}

void ShutdownUnderLoadTest::stopAndStartAgainWhileDatagramsPourIn()
{
    FloodedWindow window;
    WindowFixture& fixture = *window.fixture;
    MainWindow& form = fixture.form();
    const WindowControls& ui = fixture.ui();
    QVERIFY(window.Start());
    for (int round = 0; round < 3; ++round) {
        QVERIFY(TakesDatagrams(fixture));
        QTest::mouseClick(ui.stopButton, Qt::LeftButton);
        QVERIFY(ui.startButton->isEnabled());
        QVERIFY(!ui.stopButton->isEnabled());
        // Stopped, the window hears nothing more, though the flood goes on.
        const long long appends = LogAppends(form);
        const int beeps = fixture.beeps();
        QTest::qWait(50);
        QCOMPARE(LogAppends(form), appends);
        QCOMPARE(fixture.beeps(), beeps);
        QVERIFY(fixture.Start());
    }
    QVERIFY(TakesDatagrams(fixture));
    QVERIFY(form.close());
}

void ShutdownUnderLoadTest::closingEndsTheEventLoopWithZeroUnderLoad()
{
    // As the program runs: the window shown, the application's loop running, and a close ending both.
    FloodedWindow window;
    MainWindow& form = window.fixture->form();
    QVERIFY(window.Start());

    // Closes from inside the loop once datagrams of both kinds have been handled.
    const Handled before(*window.fixture);
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, &form, [&] {
        if (before.Grown()) {
            closer.stop();
            form.close();
        }
    });
    closer.start();
    // Only a guard against a loop that never ends: that is a failure, not a wait for ever.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(120000);

    const int code = QApplication::exec();
    guard.stop();
    QCOMPARE(code, 0);
    QVERIFY(!form.isVisible());
    QVERIFY(window.flood->Running());
    window.fixture.reset();
    QVERIFY(udptest::PortIsFree(window.port));
    window.flood->Stop();
}

QTEST_MAIN(ShutdownUnderLoadTest)
#include "tst_shutdown_under_load.moc"
