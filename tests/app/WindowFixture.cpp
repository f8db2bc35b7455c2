#include "tests/app/WindowFixture.h"

#include "app/FeedSession.h"
#include "console/ConsoleView.h"
#include "widgets/FeedText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

WindowFixture::WindowFixture(std::shared_ptr<udptest::Faults> faults)
    : faults_(faults ? std::move(faults) : std::make_shared<udptest::Faults>()),
      form_(std::make_unique<app::MainWindow>([faults = faults_] { return udptest::MakeFaultyApi(faults); })),
      ui_(*form_), port_(udptest::FreeUdpPort())
{
    form_->SetBeep([this] { ++beeps_; });
    ui_.portEdit->setText(QString::number(port_));
    form_->show();
    form_->activateWindow();
    // Keys reach the window only once it is active; without a window manager that takes a moment.
    if (!QTest::qWaitForWindowActive(form_.get()))
        qWarning("the window did not become active");
}

WindowFixture::~WindowFixture() = default;

bool WindowFixture::Start()
{
    QTest::mouseClick(ui_.startButton, Qt::LeftButton);
    return ui_.stopButton->isEnabled();
}

bool WindowFixture::Send(std::string_view datagram)
{
    return sender_.Send(port_, datagram);
}

bool WindowFixture::Deliver(std::string_view datagram)
{
    // A marker the datagram under test cannot produce, so its own echo is told apart from the last one.
    ui_.echoEdit->setText(QStringLiteral("\u2014pending\u2014"));
    if (!Send(datagram))
        return false;
    return QTest::qWaitFor([this] { return ui_.echoEdit->text() != QStringLiteral("\u2014pending\u2014"); },
                           5000);
}

bool WindowFixture::AwaitRecordingsClosed()
{
    return QTest::qWaitFor([this] { return form_->Session().ClosingRecordings() == 0; }, 10000);
}

QString WindowFixture::LogAfter(int skipLines) const
{
    return LogLines().mid(skipLines).join(u'\n');
}

QStringList WindowFixture::LogLines() const
{
    return ui_.trafficLog->toPlainText().split(u'\n');
}

std::string LoggedDatagram(const std::string& tail)
{
    return std::string(46, '.') + "!" + std::string(8, '-') + tail;
}
