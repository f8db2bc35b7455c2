#include "WindowFixture.h"

#include "FeedText.h"
#include "ConsoleView.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

WindowFixture::WindowFixture(std::shared_ptr<udptest::Faults> faults) : port_(udptest::FreeUdpPort())
{
    TForm1::SocketApiFactory factory;
    if (faults)
        factory = [faults] { return udptest::MakeFaultyApi(faults); };
    form_ = std::make_unique<TForm1>(factory);
    form_->SetBeep([this] { ++beeps_; });
    form_->Edit1->setText(QString::number(port_));
    form_->show();
    form_->activateWindow();
    // Keys reach the window only once it is active; without a window manager that takes a moment.
    if (!QTest::qWaitForWindowActive(form_.get()))
        qWarning("the window did not become active");
}

WindowFixture::~WindowFixture() = default;

bool WindowFixture::Start()
{
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    return form_->Button2->isEnabled();
}

bool WindowFixture::Send(std::string_view datagram)
{
    return sender_.Send(port_, datagram);
}

bool WindowFixture::Deliver(std::string_view datagram)
{
    // A marker the datagram under test cannot produce, so its own echo is told apart from the last one.
    form_->Edit2->setText(QStringLiteral("\u2014pending\u2014"));
    if (!Send(datagram))
        return false;
    return QTest::qWaitFor([this] { return form_->Edit2->text() != QStringLiteral("\u2014pending\u2014"); }, 5000);
}

QString WindowFixture::LogAfter(int skipLines) const
{
    return LogLines().mid(skipLines).join(u'\n');
}

QStringList WindowFixture::LogLines() const
{
    return form_->RichEdit1->toPlainText().split(u'\n');
}
