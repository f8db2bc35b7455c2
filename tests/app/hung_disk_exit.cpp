// The real window recording to a disk whose writes never return, closed as the program closes at its
// end; run by tst_window_recording, which waits for this process to end on its own. It says on stdout
// once the recording's write waits for the disk, and closes the window only then.

#include "app/FeedSession.h"
#include "tests/app/WindowFixture.h"
#include "tests/recording/RecorderSupport.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    auto trouble = std::make_shared<Trouble>();
    trouble->held = true;
    {
        WindowFixture window;
        window.form().Session().SetRecordingDisk(
            [trouble] { return std::make_unique<TroubledDisk>(trouble); });
        if (!window.Start() || !window.Deliver("never written"))
            return 2;
        if (!QTest::qWaitFor([&] { return trouble->Waiting() == 1; }, 10000))
            return 3;
        std::puts("a write waits for the disk");
        std::fflush(stdout);
        window.form().close();
    }
    // Reached only if the window's end waited for the disk until it gave in.
    return 0;
}
