// Watch words through the real window: the entries chosen in the dialog from the context menu and
// remembered, --watch for this run only; a watched bulletin from a real socket marked in the history,
// counted in the status bar until the count is pressed, and told to a screen reader whether or not new
// bulletins are announced.

#include "app/CommandLine.h"
#include "tests/app/WindowFixture.h"
#include "watch/AlertCount.h"
#include "watch/WatchDesk.h"
#include "widgets/Announcer.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `answer` on the next modal dialog once the call that opens it waits for it.
void WhenOpen(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        if (QWidget* open = QApplication::activeModalWidget())
            answer(open);
    });
}

watch::AlertCount* Alerts(app::MainWindow& form)
{
    return form.findChild<watch::AlertCount*>(QStringLiteral("alertCount"));
}

} // namespace

class WindowWatchTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(home_.isValid()); }
    void chosenInTheDialogRememberedAndShown();
    void commandLineWatchIsForThisRunOnly();

private:
    QTemporaryDir home_;
};

void WindowWatchTest::chosenInTheDialogRememberedAndShown()
{
    const QString file = home_.filePath(QStringLiteral("chosen.conf"));
    {
        QSettings store(file, QSettings::IniFormat);
        WindowFixture window;
        window.form().UseSettings(store);
        // None by default, and nothing to see of them.
        QVERIFY(!Alerts(window.form())->isVisible());
        QVERIFY(window.form().findChild<watch::WatchDesk*>()->Remembered().isEmpty());

        QAction* action = WindowAction(window.form(), "watchWords");
        QVERIFY(action);
        WhenOpen([](QWidget* list) {
            WhenOpen([](QWidget* entry) {
                entry->findChild<QLineEdit*>(QStringLiteral("watchText"))->setText(QStringLiteral("gold"));
                QMetaObject::invokeMethod(entry, "accept");
            });
            list->findChild<QPushButton*>(QStringLiteral("watchAdd"))->click();
            QMetaObject::invokeMethod(list, "accept");
        });
        action->trigger();
        QCOMPARE(window.form().findChild<watch::WatchDesk*>()->Remembered().size(), 1);

        // The remembered port box, 5555, gives way to the fixture's free port.
        window.ui().portEdit->setText(QString::number(window.port()));
        QVERIFY(window.Start());
        QVERIFY(window.Deliver("/M80 Gold is up"));
        QVERIFY(window.Deliver("/M80 nothing to see"));
        const console::ConsoleDocument& history = window.ui().history->Document();
        // The older bulletin's lines, below the newer one's.
        QVERIFY(!history.Marks().Marks().empty());
        const int markedLine = int(history.Marks().Marks().front().lineId - history.Lines().FirstLineId());
        QVERIFY(QString::fromStdString(history.Lines().Line(markedLine)).contains(QStringLiteral("Gold")));
        QVERIFY(markedLine > 0);

        watch::AlertCount* alerts = Alerts(window.form());
        QTRY_VERIFY(alerts->isVisible());
        QTRY_COMPARE(alerts->text(), QStringLiteral("Alerts 1"));
        // Said at once, though new bulletins are not announced.
        QVERIFY(!WindowAction(window.form(), "AnnounceBulletins")->isChecked());
        const auto* announcer =
            window.form().findChild<widgets::Announcer*>(QStringLiteral("BulletinAnnouncer"));
        QVERIFY(announcer->Message().startsWith(QStringLiteral("Watch word gold: ")));
        QVERIFY(announcer->Message().contains(QStringLiteral("Gold is up")));

        // Pressed from the keyboard, the count resets and goes.
        alerts->setFocus();
        QTest::keyClick(alerts, Qt::Key_Space);
        QTRY_VERIFY(!alerts->isVisible());
        QVERIFY(window.Deliver("/M80 gold again"));
        QTRY_COMPARE(alerts->text(), QStringLiteral("Alerts 1"));
        window.form().close();
    }
    {
        QSettings store(file, QSettings::IniFormat);
        WindowFixture window;
        window.form().UseSettings(store);
        const QList<watch::WatchEntry> remembered =
            window.form().findChild<watch::WatchDesk*>()->Remembered();
        QCOMPARE(remembered.size(), 1);
        QCOMPARE(remembered.front().text, QStringLiteral("gold"));
    }
}

void WindowWatchTest::commandLineWatchIsForThisRunOnly()
{
    const QString file = home_.filePath(QStringLiteral("run.conf"));
    QSettings store(file, QSettings::IniFormat);
    WindowFixture window;
    window.form().UseSettings(store);
    app::LaunchOptions options;
    options.watchWords = QStringList{QStringLiteral("crude oil")};
    options.port = QString::number(window.port());
    window.form().Launch(options);
    QVERIFY(window.Start());
    QVERIFY(window.Deliver("/M80 CRUDE OIL falls"));
    QTRY_COMPARE(Alerts(window.form())->text(), QStringLiteral("Alerts 1"));
    window.form().close();
    store.sync();
    QVERIFY(window.form().findChild<watch::WatchDesk*>()->Remembered().isEmpty());
    QCOMPARE(store.value(QStringLiteral("watch/size"), 0).toInt(), 0);
}

QTEST_MAIN(WindowWatchTest)
#include "tst_window_watch.moc"
