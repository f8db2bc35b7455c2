// Finding in a console view while its text keeps changing: the find bar and its keys, the count, and
// matches that move with their lines or go with them.

#include "console/ConsoleView.h"
#include "console/TrafficLogDocument.h"
#include "tests/support/ByteText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using console::ConsoleView;
using console::TrafficLogDocument;

namespace {

struct FindBarParts {
    QWidget* bar;
    QLineEdit* field;
    QCheckBox* matchCase;
    QLabel* count;
};

FindBarParts Parts(ConsoleView& view)
{
    QWidget* bar = view.findChild<QWidget*>(QStringLiteral("findBar"));
    if (!bar)
        return {};
    return {bar, bar->findChild<QLineEdit*>(QStringLiteral("findField")), bar->findChild<QCheckBox*>(),
            bar->findChild<QLabel*>(QStringLiteral("findCount"))};
}

} // namespace

class ConsoleFindTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findsAsTheOperatorTypes();
    void keysGoFromMatchToMatchAndClose();
    void matchesMoveWithTheirLinesAndGoWithThem();
    void f3AfterTheOperatorDeletedMatchedLines_data();
    void f3AfterTheOperatorDeletedMatchedLines();
    void f3AfterATrimBeforeTheNextFrame();

private:
    std::unique_ptr<TrafficLogDocument> log_;
    std::unique_ptr<ConsoleView> view_;
};

void ConsoleFindTest::init()
{
    log_ = std::make_unique<TrafficLogDocument>();
    view_ = std::make_unique<ConsoleView>(log_.get());
    view_->resize(500, 300);
    view_->setPlainText(QString::fromStdString(NumberedLines(logmodel::LogLines::TrimThreshold)));
    view_->show();
    view_->activateWindow();
    view_->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
}

void ConsoleFindTest::cleanup()
{
    view_.reset();
    log_.reset();
}

void ConsoleFindTest::findsAsTheOperatorTypes()
{
    QTest::keyClick(view_.get(), Qt::Key_F, Qt::ControlModifier);
    const FindBarParts bar = Parts(*view_);
    QVERIFY(bar.bar && bar.bar->isVisible());
    QVERIFY(bar.field->hasFocus());

    // L9, L90..L99, L900..L999, L9000..L9999.
    QTest::keyClicks(bar.field, QStringLiteral("l9"));
    QCOMPARE(view_->MatchCount(), 1 + 10 + 100 + 1000);
    QCOMPARE(view_->CurrentMatch(), std::optional<int>(0));
    QCOMPARE(view_->SelectedText(), QStringLiteral("L9"));
    QCOMPARE(bar.count->text(), QStringLiteral("1 of 1111"));
    QTest::keyClicks(bar.field, QStringLiteral("99"));
    QCOMPARE(view_->MatchCount(), 11);
    QCOMPARE(view_->SelectedText(), QStringLiteral("L999"));

    // Case matters only when asked.
    bar.matchCase->setChecked(true);
    QCOMPARE(view_->MatchCount(), 0);
    QCOMPARE(bar.count->text(), QStringLiteral("No matches"));
    bar.field->setText(QStringLiteral("L999"));
    QCOMPARE(view_->MatchCount(), 11);
}

void ConsoleFindTest::keysGoFromMatchToMatchAndClose()
{
    QTest::keyClick(view_.get(), Qt::Key_F, Qt::ControlModifier);
    const FindBarParts bar = Parts(*view_);
    QTest::keyClicks(bar.field, QStringLiteral("L999"));
    QCOMPARE(view_->CurrentMatch(), std::optional<int>(0));

    QTest::keyClick(bar.field, Qt::Key_Return);
    QCOMPARE(view_->CurrentMatch(), std::optional<int>(1));
    QCOMPARE(view_->Caret(), (logmodel::LogPosition{9990, 4}));
    QTest::keyClick(bar.field, Qt::Key_F3);
    QCOMPARE(view_->CurrentMatch(), std::optional<int>(2));
    QTest::keyClick(bar.field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(view_->CurrentMatch(), std::optional<int>(1));
    QTest::keyClick(bar.field, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(bar.field, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(view_->CurrentMatch(), std::optional<int>(10)); // round the start
    QCOMPARE(bar.count->text(), QStringLiteral("11 of 11"));

    QTest::keyClick(bar.field, Qt::Key_Escape);
    QVERIFY(bar.bar->isHidden());
    QCOMPARE(view_->MatchCount(), 0);
    QVERIFY(view_->hasFocus());

    // F3 with the bar closed opens it on the same text.
    QTest::keyClick(view_.get(), Qt::Key_F3);
    QVERIFY(bar.bar->isVisible());
    QCOMPARE(view_->MatchCount(), 11);
}

void ConsoleFindTest::matchesMoveWithTheirLinesAndGoWithThem()
{
    view_->OpenFind();
    const FindBarParts bar = Parts(*view_);
    bar.field->setText(QStringLiteral("L1"));
    const int before = view_->MatchCount();
    // The second match, L10, is the one gone to.
    view_->FindNext();
    QCOMPARE(view_->CurrentMatch(), std::optional<int>(1));

    // Appends at the cap take L0 and L1 off the top; L10 stays the match gone to, one place up.
    log_->Append("entry with L1 in it");
    log_->Append("another");
    log_->Append("and another");
    QTRY_COMPARE(view_->CurrentMatch(), std::optional<int>(0));
    QCOMPARE(view_->MatchCount(), before - 1 + 1);

    // Once its own line is trimmed away, no other match takes its place.
    for (int i = 0; i < 10; ++i)
        log_->Append("filler");
    QTRY_COMPARE(view_->CurrentMatch(), std::optional<int>());
    // The bar counts them at the next frame.
    QTRY_COMPARE(bar.count->text(), QStringLiteral("%1 matches").arg(view_->MatchCount()));
}

void ConsoleFindTest::f3AfterTheOperatorDeletedMatchedLines_data()
{
    QTest::addColumn<int>("linesUp");
    QTest::addColumn<int>("matchesLeft");
    QTest::newRow("every matched line deleted") << 12 << 0;
    QTest::newRow("the last matched lines deleted") << 5 << 5;
}

void ConsoleFindTest::f3AfterTheOperatorDeletedMatchedLines()
{
    QFETCH(int, linesUp);
    QFETCH(int, matchesLeft);
    // Thirty log entries, "alpha" in the last ten; long enough that each line's text is on the heap.
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.resize(500, 300);
    for (int i = 0; i < 30; ++i)
        log.Append("entry " + std::to_string(i) + (i >= 20 ? " alpha" : " omega") + " of thirty");
    view.show();
    view.activateWindow();
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    const FindBarParts bar = Parts(view);
    QTest::keyClicks(bar.field, QStringLiteral("alpha"));
    QTest::keyClick(bar.field, Qt::Key_Return);
    QCOMPARE(view.CurrentMatch(), std::optional<int>(1));

    // Into the log, and the last lines selected from the end up and deleted; then F3 at once.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(view.hasFocus());
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < linesUp; ++i)
        QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Delete);
    const logmodel::LogPosition afterDelete = view.Caret();
    QCOMPARE(afterDelete, (logmodel::LogPosition{30 - linesUp, 0}));
    QTest::keyClick(&view, Qt::Key_F3);

    QCOMPARE(view.LineCount(), 30 - linesUp);
    QCOMPARE(view.MatchCount(), matchesLeft);
    if (matchesLeft == 0) {
        QCOMPARE(view.CurrentMatch(), std::optional<int>());
        QVERIFY(!view.HasSelection());
        QCOMPARE(view.Caret(), afterDelete);
        QTRY_COMPARE(bar.count->text(), QStringLiteral("No matches"));
    } else {
        // Round the end to the first match that is still there.
        QCOMPARE(view.CurrentMatch(), std::optional<int>(0));
        QCOMPARE(view.SelectedText(), QStringLiteral("alpha"));
        QCOMPARE(view.Caret().line, 20);
        QCOMPARE(bar.count->text(), QStringLiteral("1 of %1").arg(matchesLeft));
    }
}

void ConsoleFindTest::f3AfterATrimBeforeTheNextFrame()
{
    // A full log whose second line, the next to be trimmed, holds a match.
    std::string text;
    for (int i = 0; i < logmodel::LogLines::TrimThreshold; ++i)
        text += "row " + std::to_string(i) + (i % 1000 == 1 ? " alpha" : " omega") + " at the cap\n";
    view_->setPlainText(QString::fromStdString(text));
    QTest::keyClick(view_.get(), Qt::Key_F, Qt::ControlModifier);
    const FindBarParts bar = Parts(*view_);
    QTest::keyClicks(bar.field, QStringLiteral("alpha"));
    QCOMPARE(view_->MatchCount(), 10);

    // Rows 0 and 1 go; F3 comes before the frame that would show it.
    for (int i = 0; i < 3; ++i)
        log_->Append("entry " + std::to_string(i) + " without a match");
    QTest::keyClick(bar.field, Qt::Key_F3);

    QCOMPARE(view_->MatchCount(), 9);
    QCOMPARE(view_->CurrentMatch(), std::optional<int>(0));
    QCOMPARE(view_->SelectedText(), QStringLiteral("alpha"));
    QVERIFY(view_->Lines().Line(view_->Caret().line).starts_with("row 1001 "));
}

QTEST_MAIN(ConsoleFindTest)
#include "tst_consolefind.moc"
