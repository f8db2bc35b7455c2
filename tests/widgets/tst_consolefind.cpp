// Finding in a console view while its text keeps changing: the find bar and its keys, the count, and
// matches that move with their lines or go with them.

#include "tests/core/ByteText.h"
#include "widgets/ConsoleView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using widgets::ConsoleView;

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

private:
    std::unique_ptr<ConsoleView> view_;
};

void ConsoleFindTest::init()
{
    view_ = std::make_unique<ConsoleView>();
    view_->resize(500, 300);
    view_->setPlainText(QString::fromStdString(NumberedLines(core::LogLines::TrimThreshold)));
    view_->show();
    view_->activateWindow();
    view_->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
}

void ConsoleFindTest::cleanup()
{
    view_.reset();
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
    QCOMPARE(view_->Caret(), (core::LogPosition{9990, 4}));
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
    view_->Append("entry with L1 in it");
    view_->Append("another");
    view_->Append("and another");
    QTRY_COMPARE(view_->CurrentMatch(), std::optional<int>(0));
    QCOMPARE(view_->MatchCount(), before - 1 + 1);

    // Once its own line is trimmed away, no other match takes its place.
    for (int i = 0; i < 10; ++i)
        view_->Append("filler");
    QTRY_COMPARE(view_->CurrentMatch(), std::optional<int>());
    QCOMPARE(bar.count->text(), QStringLiteral("%1 matches").arg(view_->MatchCount()));
}

QTEST_MAIN(ConsoleFindTest)
#include "tst_consolefind.moc"
