// Saving a console view: what it shows, as UTF-8, times included while they show, all or nothing, through
// the file dialog that Ctrl+S opens.

#include "console/ConsoleView.h"
#include "console/TrafficLogDocument.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using console::ConsoleView;
using console::TrafficLogDocument;
using namespace std::string_literals;

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ConsoleSaveTest : public QObject {
    Q_OBJECT

private slots:
    void savesWhatItShowsAsUtf8_data();
    void savesWhatItShowsAsUtf8();
    void aFailureLeavesNoFile();
    void ctrlSAsksWhereToSave();
};

void ConsoleSaveTest::savesWhatItShowsAsUtf8_data()
{
    QTest::addColumn<bool>("times");
    QTest::addColumn<QString>("expected");
    QTest::newRow("without times") << false
                                   << QString::fromUtf16(u"caf\u00E9 \u20AC5\nnul \u2400 tab\there\n");
    QTest::newRow("with times") << true
                                << QString::fromUtf16(u"10:20:30.405 caf\u00E9 \u20AC5\n"
                                                      u"             nul \u2400 tab\there\n             ");
}

void ConsoleSaveTest::savesWhatItShowsAsUtf8()
{
    QFETCH(bool, times);
    QFETCH(QString, expected);
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.setPlainText(QString());
    const QDateTime when(QDate(2026, 12, 15), QTime(10, 20, 30, 405));
    // 8-bit feed text: é and € in Windows-1252, a NUL, a tab.
    log.Append("caf\xE9 \x80"
               "5",
               when.toMSecsSinceEpoch() * 1000);
    log.Append("nul \0 tab\there"s);
    view.SetTimeGutter(times);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    QString error;
    QVERIFY2(view.SaveTo(path, error), qPrintable(error));
    QCOMPARE(QString::fromUtf8(Contents(path)), expected);
    QCOMPARE(Contents(path), expected.toUtf8());
}

void ConsoleSaveTest::aFailureLeavesNoFile()
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TrafficLogDocument log;
    ConsoleView view(&log);
    log.Append("text");
    QString error;
    const QString path = folder.filePath(QStringLiteral("file/log.txt"));
    QVERIFY(!view.SaveTo(path, error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(path));
}

void ConsoleSaveTest::ctrlSAsksWhereToSave()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chosen.txt"));
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.setPlainText(QStringLiteral("saved through the dialog\n"));
    view.show();
    view.activateWindow();
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    bool answered = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        answered = true;
    });
    QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(answered);
    QCOMPARE(Contents(path), QByteArray("saved through the dialog\n"));
}

QTEST_MAIN(ConsoleSaveTest)
#include "tst_consolesave.moc"
