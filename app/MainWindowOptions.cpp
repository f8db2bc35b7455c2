// The operator's choices beyond the window's design: the context menus and their keys, the remembered
// settings, the command line, the listening address dialog and the About box.

#include "app/MainWindow.h"

#include "app/CommandLine.h"
#include "app/FeedSession.h"
#include "app/ListenDialog.h"
#include "app/StatusSection.h"
#include "console/ConsoleView.h"
#include "searchui/SearchWindow.h"
#include "watch/WatchDesk.h"
#include "widgets/DesignLayout.h"
#include "widgets/Handler.h"
#include "widgets/Panel.h"
#include "widgets/SplitterHandle.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace app {

void MainWindow::CreateActions()
{
    using widgets::ConnectHandler;
    timesAction_ = new QAction(tr("Show Arrival &Times"), this);
    timesAction_->setObjectName(QStringLiteral("showTimes"));
    timesAction_->setCheckable(true);
    ConnectHandler(timesAction_, &QAction::toggled, this, [this](bool shown) {
        trafficLog_->SetTimeGutter(shown);
        history_->SetTimeGutter(shown);
    });
    ConnectHandler(timesAction_, &QAction::triggered, this, [this](bool shown) {
        remembered_.timeGutter = shown;
        Remember();
    });

    recordAction_ = new QAction(tr("&Record Datagrams"), this);
    recordAction_->setObjectName(QStringLiteral("record"));
    recordAction_->setCheckable(true);
    recordAction_->setChecked(Settings{}.recording);
    recordAction_->setToolTip(tr("Keep every datagram read while listening in %1").arg(RecordingFolder()));
    ConnectHandler(recordAction_, &QAction::triggered, this, [this](bool on) {
        remembered_.recording = on;
        Remember();
    });

    addressAction_ = new QAction(tr("Listen &Address..."), this);
    addressAction_->setObjectName(QStringLiteral("listenAddress"));
    ConnectHandler(addressAction_, &QAction::triggered, this, &MainWindow::ChooseListenAddress);

    aboutAction_ = new QAction(tr("&About Dravik Demo"), this);
    aboutAction_->setObjectName(QStringLiteral("about"));
    aboutAction_->setShortcuts(QKeySequence::HelpContents);
    aboutAction_->setShortcutContext(Qt::WindowShortcut);
    ConnectHandler(aboutAction_, &QAction::triggered, this, &MainWindow::ShowAbout);
    addAction(aboutAction_);

    searchAction_ = new QAction(tr("Searc&h Recordings..."), this);
    searchAction_->setObjectName(QStringLiteral("searchRecordings"));
    searchAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    searchAction_->setShortcutContext(Qt::WindowShortcut);
    ConnectHandler(searchAction_, &QAction::triggered, this, &MainWindow::ShowSearch);
    addAction(searchAction_);

    CreateFollowActions();
    CreatePlaybackActions();
    for (console::ConsoleView* view : {trafficLog_, history_})
        view->AddContextActions({timesAction_, recordAction_, followAction_, openAction_, silenceAction_,
                                 searchAction_, watch_->DialogAction(), aboutAction_});

    portEdit_->setContextMenuPolicy(Qt::CustomContextMenu);
    ConnectHandler(portEdit_, &QLineEdit::customContextMenuRequested, this, &MainWindow::ShowPortMenu);
    ConnectHandler(portEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        remembered_.port = text;
        Remember();
    });
}

void MainWindow::ShowPortMenu(const QPoint& at)
{
    // The caller owns the returned menu. Deleting it leaves the two added actions alone, since
    // their parent is the window.
    QMenu* menu = portEdit_->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(addressAction_);
    menu->addAction(aboutAction_);
    menu->exec(portEdit_->mapToGlobal(at));
    delete menu;
}

void MainWindow::ChooseListenAddress()
{
    ListenDialog dialog(bind_, groups_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The running listener is untouched: StartListen reads these members at the next start.
    bind_ = remembered_.bind = dialog.Bind();
    groups_ = remembered_.groups = dialog.Groups();
    Remember();
}

void MainWindow::ShowAbout()
{
    // Passing all three values to one arg call fills the places in a single pass, so a path that
    // contains "%3" is not itself expanded.
    QMessageBox box(
        QMessageBox::Information, tr("About Dravik Demo"),
        tr("Dravik Demo %1\n\n"
           "Monitors a text news feed that arrives as UDP datagrams.\n\n"
           "Recordings: %2\nSettings: %3")
            .arg(QApplication::applicationVersion(), RecordingFolder(),
                 settingsWriter_.File() ? settingsWriter_.File()->fileName() : tr("not kept in this run")),
        QMessageBox::Ok, this);
    // Without this, a path with markup characters could be taken for rich text.
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(windowIcon().pixmap(64));
    box.exec();
}

void MainWindow::ShowSearch()
{
    // One window, kept for the run: a search it holds goes on while it is hidden.
    auto* window = findChild<searchui::SearchWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new searchui::SearchWindow(RecordingFolder(), this);
    window->show();
    // Showing a window that is already visible does not bring it forward, hence the raise and the
    // activation.
    window->raise();
    window->activateWindow();
}

void MainWindow::Remember()
{
    // The whole struct is handed over, so a caller changes its field first. closeEvent flushes
    // what still waits.
    settingsWriter_.Schedule(remembered_);
}

void MainWindow::UseSettings(QSettings& store)
{
    QString problem;
    remembered_ = ReadSettings(store, problem);
    settingsWriter_.SetFile(&store);
    if (!problem.isEmpty())
        statusSection_->ShowNotice(problem);

    portEdit_->setText(remembered_.port);
    if (!remembered_.geometry.isEmpty())
        geometryRestored_ = restoreGeometry(remembered_.geometry);
    if (remembered_.historyWidth) {
        const int width = std::clamp(*remembered_.historyWidth, splitter_->MinSize(), splitter_->MaxSize());
        static_cast<widgets::DesignLayout*>(bottomPanel_->layout())->SetAlignedWidth(history_, width);
    }
    bind_ = remembered_.bind;
    groups_ = remembered_.groups;
    recordAction_->setChecked(remembered_.recording);
    session_->SetRecordingCap(remembered_.recordingCap);
    timesAction_->setChecked(remembered_.timeGutter);
    announceAction_->setChecked(remembered_.announceBulletins);
    announceLogAction_->setChecked(remembered_.announceLogLines);
    session_->SetSilenceAlert(remembered_.silence);
    watch_->UseSettings(store);
}

void MainWindow::Launch(const LaunchOptions& options)
{
    if (options.port)
        portEdit_->setText(*options.port);
    if (options.bind)
        bind_ = *options.bind;
    if (options.groups)
        groups_ = *options.groups;
    if (options.recording)
        recordAction_->setChecked(*options.recording);
    if (options.recordingCap)
        session_->SetRecordingCap(*options.recordingCap);
    watch_->AddForThisRun(options.watchWords);
    if (options.silence)
        session_->SetSilenceAlert(*options.silence);
    // As when clicked, once the window is up: a port text that is no port brings the error box over it.
    if (options.listen) {
        QTimer::singleShot(0, this, [this] {
            if (startButton_->isEnabled())
                startButton_->click();
        });
    }
    if (options.follow)
        QTimer::singleShot(0, this, [this] {
            if (!followAction_->isChecked())
                followAction_->trigger();
        });
    if (options.open)
        QTimer::singleShot(0, this, [this, request = *options.open] { OpenRecording(request); });
}

} // namespace app
