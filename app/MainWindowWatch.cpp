// Watch words in the window: what watches the history and the log, and the alert count in the status bar.

#include "app/MainWindow.h"

#include "watch/AlertCount.h"
#include "watch/WatchDesk.h"

#include <QStatusBar>

namespace app {

void MainWindow::CreateWatch()
{
    watch_ = new watch::WatchDesk(*history_, *trafficLog_, this);
    statusBar_->addPermanentWidget(watch_->Alerts());
}

} // namespace app
