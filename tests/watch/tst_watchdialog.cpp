// The Watch Words dialogs: an entry that cannot be watched for is refused with Qt's error text and its
// position, and the list adds, changes and removes entries.

#include "watch/WatchDialog.h"
#include "watch/WatchEntryDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using watch::WatchEntry;

// Each test drives a dialog through its widgets, found by object name, and checks the entries it
// gives back. The four values of an entry are its text, then the flags for regular expression,
// whole words and log entries, in that order.
class TestWatchDialog : public QObject {
    Q_OBJECT

private slots:
    void entryRefusedWithQtsErrorAndPosition();
    void listAddsChangesAndRemoves();
};

void TestWatchDialog::entryRefusedWithQtsErrorAndPosition()
{
    watch::WatchEntryDialog dialog(WatchEntry{});
    dialog.show();
    auto* text = dialog.findChild<QLineEdit*>(QStringLiteral("watchText"));
    auto* regex = dialog.findChild<QCheckBox*>(QStringLiteral("watchRegularExpression"));
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("watchProblem"));
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled());
    QVERIFY(problem->isHidden());

    // As a plain phrase the open parenthesis is just a character, so OK is enabled until the
    // regular expression box is ticked.
    QTest::keyClicks(text, QStringLiteral("ab(c"));
    QVERIFY(ok->isEnabled());
    regex->setChecked(true);
    // Position 4 is the end of the four characters typed, where the parenthesis is missed.
    QCOMPARE(problem->text(), QStringLiteral("missing closing parenthesis at position 4."));
    QVERIFY(!problem->isHidden());
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(text, Qt::Key_ParenRight);
    QVERIFY(problem->isHidden());
    QVERIFY(ok->isEnabled());
    QCOMPARE(dialog.Entry(), (WatchEntry{QStringLiteral("ab(c)"), true, false, false}));
}

void TestWatchDialog::listAddsChangesAndRemoves()
{
    watch::WatchDialog dialog(
        {{QStringLiteral("gold"), false, false, false}, {QStringLiteral("oil"), false, true, true}});
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("watchEntries"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QStringLiteral("oil   (whole words, log entries too)"));

    // Changed: the entry dialog opens on the current entry.
    list->setCurrentRow(0);
    // Queued before the click, because the click returns only once the entry dialog is closed. The
    // timer fires in that dialog's own event loop, ticks the box and accepts; set after the click,
    // it would come too late.
    QTimer::singleShot(0, [] {
        QWidget* entry = QApplication::activeModalWidget();
        entry->findChild<QCheckBox*>(QStringLiteral("watchWholeWord"))->setChecked(true);
        QMetaObject::invokeMethod(entry, "accept");
    });
    dialog.findChild<QPushButton*>(QStringLiteral("watchEdit"))->click();
    QCOMPARE(dialog.Entries()[0], (WatchEntry{QStringLiteral("gold"), false, true, false}));

    dialog.findChild<QPushButton*>(QStringLiteral("watchRemove"))->click();
    QCOMPARE(dialog.Entries().size(), 1);
    QCOMPARE(dialog.Entries()[0].text, QStringLiteral("oil"));
    // No row is selected in between: the removal has to leave the remaining entry current for this
    // click to take it.
    dialog.findChild<QPushButton*>(QStringLiteral("watchRemove"))->click();
    QVERIFY(dialog.Entries().isEmpty());
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("watchRemove"))->isEnabled());
}

QTEST_MAIN(TestWatchDialog)
#include "tst_watchdialog.moc"
