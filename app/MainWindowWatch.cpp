// Watch words in the window: the watcher that marks in the history's and the log's documents what the
// window hands it as it adds each bulletin and log entry (MainWindowFeed.cpp), and the alert count in the
// status bar.

#include "app/MainWindow.h"

#include "console/HistoryDocument.h"
#include "console/TrafficLogDocument.h"
#include "watch/AlertCount.h"
#include "watch/WatchDesk.h"

#include <QStatusBar>

namespace app {

void MainWindow::CreateWatch()
{
    watch_ = new watch::WatchDesk(*historyText_, *trafficLogText_, this);
    statusBar_->addPermanentWidget(watch_->Alerts());
}

} // namespace app
