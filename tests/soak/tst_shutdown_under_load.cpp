// The window goes away cleanly while datagrams keep pouring in: closed and destroyed, ended through the
// event loop as the program ends, and stopped and started again, all under a flood from another thread.
// Under the sanitizer build any use of a freed listener, notifier or view is reported here.

#include "tests/app/WindowFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using app::TForm1;

using namespace std::string_literals;

namespace {

// A datagram with "!" at character 47 and `tail` from character 56 on.
std::string Logged(const std::string& tail)
{
    return std::string(46, '.') + "!" + std::string(8, '-') + tail;
}

// What the flood sends in turn: every kind the window treats differently, hostile bytes included.
std::vector<std::string> FloodDatagrams()
{
    std::string noise(65507, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) % 256);
    std::string full = Logged("tail\0with NUL\r\nCR LF\n\nLF LF\rCR <img src=x> /M81/G57 goal"s);
    full.resize(1024, 'x');
    return {
        noise,
        std::string(1025, '!'),
        full,
        "news /M80 <img src=x> Markets /Q04 <b>Stocks</b> rise EK/,12:00 /7121 Close",
        "",
        Logged("short"),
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

long long LogAppends(TForm1& form)
{
    const WindowControls ui(form);
    return static_cast<long long>(ui.trafficLog->Lines().Revision());
}

// The window has handled datagrams of each kind that reach a view since `appends` and `beeps`.
bool TakesDatagrams(TForm1& form, long long appends, const std::function<int()>& beeps, int beepsBefore)
{
    const WindowControls ui(form);
    return QTest::qWaitFor([&] { return LogAppends(form) > appends + 20 && beeps() > beepsBefore + 20; },
                           20000);
}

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
    auto fixture = std::make_unique<WindowFixture>();
    QVERIFY(fixture->Start());
    const std::uint16_t port = fixture->port();
    Flood flood(port);
    QVERIFY(TakesDatagrams(
        fixture->form(), LogAppends(fixture->form()), [&] { return fixture->beeps(); }, 0));

    QVERIFY(fixture->form().close());
    QVERIFY(!fixture->form().isVisible());
    // A closed window still listens until it is destroyed; it must go on handling what arrives.
    const long long appendsAtClose = LogAppends(fixture->form());
    QVERIFY(QTest::qWaitFor([&] { return LogAppends(fixture->form()) > appendsAtClose; }, 20000));

    const long long sentBefore = flood.Sent();
    fixture.reset();
    QVERIFY(flood.Running());
    // The port is free at once, and the flood goes on into the void without a listener.
    QVERIFY(udptest::PortIsFree(port));
    QVERIFY(QTest::qWaitFor([&] { return flood.Sent() > sentBefore; }, 20000));
    // Events that were queued for the window must find nothing of it.
    QTest::qWait(50);
    flood.Stop();
}

void ShutdownUnderLoadTest::destroyWithoutCloseWhileDatagramsPourIn()
{
    auto fixture = std::make_unique<WindowFixture>();
    QVERIFY(fixture->Start());
    const std::uint16_t port = fixture->port();
    Flood flood(port);
    QVERIFY(TakesDatagrams(
        fixture->form(), LogAppends(fixture->form()), [&] { return fixture->beeps(); }, 0));

    // Straight from handling datagrams, shown, with frames and notifications still due.
    fixture.reset();
    QVERIFY(udptest::PortIsFree(port));
    QTest::qWait(50);
    QVERIFY(flood.Running());
    flood.Stop();
}

void ShutdownUnderLoadTest::stopAndStartAgainWhileDatagramsPourIn()
{
    WindowFixture fixture;
    TForm1& form = fixture.form();
    const WindowControls& ui = fixture.ui();
    QVERIFY(fixture.Start());
    Flood flood(fixture.port());
    for (int round = 0; round < 3; ++round) {
        QVERIFY(TakesDatagrams(
            form, LogAppends(form), [&] { return fixture.beeps(); }, fixture.beeps()));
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
    QVERIFY(TakesDatagrams(
        form, LogAppends(form), [&] { return fixture.beeps(); }, fixture.beeps()));
    QVERIFY(form.close());
}

void ShutdownUnderLoadTest::closingEndsTheEventLoopWithZeroUnderLoad()
{
    // As the program runs: the window shown, the application's loop running, and a close ending both.
    const std::uint16_t port = udptest::FreeUdpPort();
    auto form = std::make_unique<TForm1>();
    int beeps = 0;
    form->SetBeep([&] { ++beeps; });
    const WindowControls ui(*form);
    ui.portEdit->setText(QString::number(port));
    form->show();
    QTest::mouseClick(ui.startButton, Qt::LeftButton);
    QVERIFY(ui.stopButton->isEnabled());
    Flood flood(port);

    // Closes from inside the loop once datagrams of both kinds have been handled.
    const long long appendsBefore = LogAppends(*form);
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, form.get(), [&] {
        if (beeps > 20 && LogAppends(*form) > appendsBefore + 20) {
            closer.stop();
            form->close();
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
    QVERIFY(!form->isVisible());
    QVERIFY(flood.Running());
    form.reset();
    QVERIFY(udptest::PortIsFree(port));
    flood.Stop();
}

QTEST_MAIN(ShutdownUnderLoadTest)
#include "tst_shutdown_under_load.moc"
