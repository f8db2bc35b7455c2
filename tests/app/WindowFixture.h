#pragma once

// The real main window for tests: shown offscreen, activated so keys reach it, with a free loopback
// port in its port box and a counter in place of the beep. Its socket layer is the real one but for the
// local host, which the lookups find in the window's Faults at once, whatever the machine's resolver does.

#include "app/MainWindow.h"
#include "console/ConsoleView.h"
#include "tests/app/WindowControls.h"
#include "tests/udp/UdpTestSupport.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class WindowFixture {
public:
    /// `faults`, when given, says what the socket layer does besides; they stand between the listener and
    /// the operating system either way.
    explicit WindowFixture(std::shared_ptr<udptest::Faults> faults = nullptr);
    ~WindowFixture();

    app::MainWindow& form() { return *form_; }
    udptest::Faults& faults() const { return *faults_; }
    const WindowControls& ui() const { return ui_; }
    std::uint16_t port() const { return port_; }
    int beeps() const { return beeps_; }

    /// Clicks "Start Listen" and checks that the window listens.
    bool Start();
    /// Sends one datagram to the window's port and waits until the echo box has been written for it.
    bool Deliver(std::string_view datagram);
    /// Sends without waiting.
    bool Send(std::string_view datagram);
    /// Waits until every recording that was ended has been written out and closed on its thread.
    bool AwaitRecordingsClosed();

    /// The traffic log's text without its first `skipLines` lines (the design line and the report).
    QString LogAfter(int skipLines) const;
    /// Lines of the traffic log's text, the empty last line included.
    QStringList LogLines() const;

private:
    std::shared_ptr<udptest::Faults> faults_;
    std::unique_ptr<app::MainWindow> form_;
    WindowControls ui_;
    udptest::Sender sender_;
    std::uint16_t port_;
    int beeps_ = 0;
};

/// The startup report takes the design line and seven lines.
constexpr int kReportLines = 8;

/// A datagram with "!" at character 47 and `tail` from character 56 on: the traffic log shows its tail.
std::string LoggedDatagram(const std::string& tail);
