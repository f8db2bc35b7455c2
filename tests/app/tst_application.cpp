// The program's application object as the net below the handler guard: an exception that escapes an event
// handler outside the guard is shown by the standard error box, over the handler's window and captioned
// by its guard, and the loop goes on.

#include "app/Application.h"
#include "widgets/Handler.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace {

const QEvent::Type kThrow = QEvent::Type(QEvent::User + 1);
const QEvent::Type kCount = QEvent::Type(QEvent::User + 2);

// A widget whose event handler throws for one kind of event and counts another.
class Faulty : public QWidget {
public:
    using QWidget::QWidget;

    int counted = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == kThrow)
            throw std::runtime_error("<b>kivo</b> & the handler failed");
        if (event->type() == kCount) {
            ++counted;
            return true;
        }
        return QWidget::event(event);
    }
};

QMessageBox* OpenBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void escapedExceptionShowsTheBoxAndTheLoopGoesOn_data();
    void escapedExceptionShowsTheBoxAndTheLoopGoesOn();
};

void ApplicationTest::escapedExceptionShowsTheBoxAndTheLoopGoesOn_data()
{
    QTest::addColumn<bool>("guarded");
    QTest::addColumn<bool>("posted");
    QTest::newRow("sent, under a guard") << true << false;
    QTest::newRow("posted, under a guard") << true << true;
    QTest::newRow("posted, no guard") << false << true;
}

void ApplicationTest::escapedExceptionShowsTheBoxAndTheLoopGoesOn()
{
    QFETCH(bool, guarded);
    QFETCH(bool, posted);
    QWidget window;
    if (guarded)
        new widgets::HandlerGuard(QStringLiteral("Guard's caption"), window);
    auto* faulty = new Faulty(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    if (posted) {
        QCoreApplication::postEvent(faulty, new QEvent(kThrow));
        QCoreApplication::postEvent(faulty, new QEvent(kCount));
    } else {
        QEvent thrown(kThrow);
        QVERIFY(!QCoreApplication::sendEvent(faulty, &thrown));
        QCoreApplication::postEvent(faulty, new QEvent(kCount));
    }
    QTRY_VERIFY(OpenBox());
    QPointer<QMessageBox> box = OpenBox();
    QCOMPARE(box->text(), QStringLiteral("<b>kivo</b> & the handler failed."));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->parentWidget(), &window);
    QCOMPARE(box->windowTitle(),
             guarded ? QStringLiteral("Guard's caption") : QGuiApplication::applicationDisplayName());

    // The loop went on: the event after the one that threw was handled, and so is one after the box.
    QTRY_COMPARE(faulty->counted, 1);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(box.isNull() || !box->isVisible());
    QCoreApplication::postEvent(faulty, new QEvent(kCount));
    QTRY_COMPARE(faulty->counted, 2);
}

int main(int argc, char** argv)
{
    app::Application application(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
