// Watch words in the window: the dialog in the log's and the history's context menus, the alert count
// in the status bar, and what a match has a screen reader say.

#include "app/MainWindow.h"

#include "watch/AlertCount.h"
#include "watch/WatchDesk.h"
#include "widgets/Announcer.h"
#include "widgets/ConsoleView.h"

#include <QStatusBar>

namespace app {

void MainWindow::CreateWatch()
{
    watch_ = new watch::WatchDesk(*history_, *trafficLog_, this);
    for (widgets::ConsoleView* view : {trafficLog_, history_})
        view->AddContextActions({watch_->DialogAction()});
    statusBar_->addPermanentWidget(watch_->Alerts());
    // Whether or not new bulletins are announced: a watched one is what the operator asked to hear.
    connect(watch_, &watch::WatchDesk::announcement, announcer_, &widgets::Announcer::AnnounceAtOnce);
}

} // namespace app
