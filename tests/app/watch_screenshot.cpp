// The README's picture of watch words: the real window, offscreen, after the sample feed has come in
// with two watch entries, grabbed to a PNG.
//
//   watch_screenshot OUTPUT.png

#include "tests/app/WindowFixture.h"
#include "watch/WatchDesk.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: watch_screenshot OUTPUT.png\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    WindowFixture window;
    window.form().findChild<watch::WatchDesk*>()->SetRemembered(
        {{QStringLiteral("ferries"), false, true, false}, {QStringLiteral("harbour"), false, true, true}});
    if (!window.Start())
        return 1;
    QProcess feed;
    feed.start(QStringLiteral(DRAVIK_FEED_PROGRAM),
               {QStringLiteral("--port"), QString::number(window.port())});
    if (!feed.waitForStarted())
        return 1;
    if (!QTest::qWaitFor([&feed] { return feed.state() == QProcess::NotRunning; }, 30000))
        return 1;
    QTest::qWait(500);
    if (!window.form().grab().save(QString::fromLocal8Bit(argv[1])))
        return 1;
    return 0;
}
