#include "app/MainWindow.h"

#include "app/Application.h"
#include "app/FeedSession.h"
#include "app/PlaybackBar.h"
#include "app/StatusSection.h"
#include "console/ConsoleView.h"
#include "console/HistoryDocument.h"
#include "console/TrafficLogDocument.h"
#include "platform/x11/OuterSize.h"
#include "sound/Bell.h"
#include "sound/Canberra.h"
#include "ticker/Ticker.h"
#include "widgets/DesignLayout.h"
#include "widgets/Handler.h"
#include "widgets/Panel.h"
#include "widgets/SplitterHandle.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <limits>

namespace app {

using console::ConsoleView;
using widgets::Align;
using widgets::DesignLayout;
using widgets::Panel;
using widgets::SplitterHandle;

namespace {

const QStringList kWindowFace = {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")};
const QStringList kConsoleFace = {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")};
// DejaVu Sans is wider than the design's face: the buttons' captions fit their designed widths at every
// scale only in its condensed cut.
const QStringList kButtonFace = {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
                                 QStringLiteral("DejaVu Sans")};

const QSize kOuterSize(800, 576);
const QSize kDesignClientSize(782, 529);

void SetColours(QWidget* control, QColor text, QColor background)
{
    QPalette palette = control->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, background);
    }
    control->setPalette(palette);
}

} // namespace

MainWindow::MainWindow(SocketApiFactory socketApi, QWidget* parent)
    : QWidget(parent),
      session_(std::make_unique<FeedSession>(socketApi ? socketApi() : udp::MakePosixSocketApi()))
{
    // Over every handler of the window and of the dialogs and windows it opens.
    new widgets::HandlerGuard(Title(), *this);
    auto* bell = new sound::Bell([] { return sound::LoadCanberra(Title().toStdString(), "dravik-demo"); },
                                 &QApplication::beep, this);
    beep_ = [bell] { bell->Ring(); };
    connect(&frame_, &widgets::FramePacer::tick, this, &MainWindow::PresentFrame);
    CreateControls();
    NameControls();
    ArrangeControls();
    SetTabOrder();
    WireControls();
    CreateWatch();
    CreateActions();
    WireAccessibility();
    // Last: the session's first signals find every control made and set.
    WireSession();
    session_->WriteStartupReport();
}

MainWindow::~MainWindow()
{
    // While the controls still stand, so that a failure to close the listener has somewhere to go.
    session_.reset();
}

void MainWindow::CreateControls()
{
    const double pixelsPerInch = screen() ? screen()->logicalDotsPerInch() : 96.0;
    design_ = widgets::DesignScale(pixelsPerInch);
    const widgets::DesignScale& design = design_;

    setWindowTitle(QStringLiteral("Dravik Demo"));
    setFont(design.Font(kWindowFace, 14, false));
    resize(kDesignClientSize);
    x11::FitBeforeShowing(*this, kOuterSize);

    // Created in the window's control order, which is also the stacking order, back to front.
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setFont(QApplication::font(statusBar_));
    // Notices and counters; hidden until there is something to show.
    statusSection_ = new StatusSection(statusBar_);
    statusBar_->addPermanentWidget(statusSection_);

    topPanel_ = new Panel(QString(), this);

    startButton_ = new QPushButton(QStringLiteral("Start &Listen"), topPanel_);
    stopButton_ = new QPushButton(QStringLiteral("&Stop Listen"), topPanel_);
    stopButton_->setEnabled(false);
    for (QPushButton* button : {startButton_, stopButton_}) {
        button->setFont(design.Font(kButtonFace, 14, false));
        // Enter clicks a button only while it has the focus; there is no default button.
        button->setAutoDefault(true);
        button->setDefault(false);
    }

    portEdit_ = new QLineEdit(QStringLiteral("5555"), topPanel_);
    portEdit_->setMaxLength(std::numeric_limits<int>::max());

    echoEdit_ = new QLineEdit(QStringLiteral("wait for kivo "), topPanel_);
    echoEdit_->setReadOnly(true);
    echoEdit_->setFont(design.Font(kConsoleFace, 17, true));
    SetColours(echoEdit_, Qt::green, Qt::black);

    lfBox_ = new QCheckBox(QStringLiteral("&LF"), topPanel_);

    ticker_ = new ticker::Ticker(this);
    ticker_->setFont(design.Font(kWindowFace, 20, true));
    ticker_->SetInterval(25);
    ticker_->SetText(QStringLiteral("..."));
    ticker_->SetActive(true);

    pauseBox_ = new QCheckBox(QStringLiteral("&Pause"), topPanel_);

    bottomPanel_ = new Panel(QStringLiteral("Panel2"), this);

    // The texts are the window's, made after the panel that holds their views so that they outlive them.
    // Any sender could grow the history without end; the oldest bulletins go first.
    historyText_ = new console::HistoryDocument(logmodel::LogLines::TrimThreshold, this);
    history_ = new ConsoleView(historyText_, bottomPanel_);
    history_->setFont(design.Font(kConsoleFace, 20, false));
    history_->SetWordWrap(true);
    history_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    splitter_ = new SplitterHandle(history_, 40, bottomPanel_);
    splitter_->lower();

    hiddenEdit_ = new QPlainTextEdit(bottomPanel_);
    hiddenEdit_->setFont(design.Font(kConsoleFace, 23, false));
    hiddenEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    hiddenEdit_->setTabChangesFocus(true);
    hiddenEdit_->setUndoRedoEnabled(false);
    hiddenEdit_->setReadOnly(true);
    hiddenEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetColours(hiddenEdit_, Qt::green, Qt::black);
    hiddenEdit_->setFocusPolicy(Qt::NoFocus);
    hiddenEdit_->hide();

    trafficLogText_ = new console::TrafficLogDocument(this);
    trafficLog_ = new ConsoleView(trafficLogText_, bottomPanel_);
    trafficLog_->setFont(design.Font(kConsoleFace, 17, false));
    SetColours(trafficLog_, Qt::green, Qt::black);
    trafficLog_->setPlainText(QStringLiteral("RichEdit1\n"));

    // Beyond the design, last in the control order: hidden until a recording plays, so the window looks
    // as designed until then.
    playbackBar_ = new PlaybackBar(this);
    playbackBar_->hide();
}

void MainWindow::NameControls()
{
    // The design's object names, by which anything outside the window finds a control.
    const std::pair<QObject*, const char*> designNames[] = {
        {statusBar_, "StatusBar1"}, {topPanel_, "Panel1"},         {startButton_, "Button1"},
        {stopButton_, "Button2"},   {portEdit_, "Edit1"},          {echoEdit_, "Edit2"},
        {lfBox_, "CheckBox1"},      {ticker_, "RealTimeMarquee1"}, {pauseBox_, "CheckBox2"},
        {bottomPanel_, "Panel2"},   {history_, "Memo2"},           {hiddenEdit_, "Memo1"},
        {splitter_, "Splitter1"},   {trafficLog_, "RichEdit1"},
    };
    for (const auto& [control, name] : designNames)
        control->setObjectName(QLatin1String(name));
    setObjectName(QStringLiteral("Form1"));

    // What assistive technology reads for each control. Buttons and boxes are named by their captions,
    // so the name is what the operator sees and says (WCAG 2.5.3); what they do is their description.
    // The status bar has no name of its own, so its message is what is read.
    portEdit_->setAccessibleName(tr("Port"));
    startButton_->setAccessibleDescription(tr("Start listening for datagrams on the port"));
    stopButton_->setAccessibleDescription(tr("Stop listening and close the socket"));
    pauseBox_->setAccessibleDescription(tr("Pause the traffic log"));
    lfBox_->setAccessibleDescription(tr("Keep pairs of line feeds in the traffic log"));
    echoEdit_->setAccessibleName(tr("Raw datagram"));
    echoEdit_->setAccessibleDescription(tr("The last datagram received"));
    ticker_->setAccessibleName(tr("News ticker"));
    trafficLog_->setAccessibleName(tr("Traffic log"));
    trafficLog_->setAccessibleDescription(tr("The logged datagrams, newest last"));
    history_->setAccessibleName(tr("Bulletin history"));
    history_->setAccessibleDescription(tr("The bulletins, newest first"));
    statusBar_->setAccessibleDescription(tr("Status"));
}

void MainWindow::ArrangeControls()
{
    auto* form = new DesignLayout(this, design_, kDesignClientSize);
    auto* top = new DesignLayout(topPanel_, design_, {782, 73}, {1, 1, 1, 1});
    auto* bottom = new DesignLayout(bottomPanel_, design_, {782, 437}, {1, 1, 1, 1});

    using namespace widgets;
    const Qt::Edges kLeftBottom = Qt::LeftEdge | Qt::BottomEdge;
    const Qt::Edges kAllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
    form->Place(statusBar_, {0, 510, 782, 19}, Align::Bottom);
    // Over the status bar while shown; hidden, it takes no room.
    form->Place(playbackBar_, {0, 482, 782, 28}, Align::Bottom);
    form->Place(topPanel_, {0, 0, 782, 73}, Align::Top);
    top->Place(startButton_, {70, 40, 91, 23}, Align::None, kLeftBottom);
    top->Place(stopButton_, {168, 40, 81, 23}, Align::None, kLeftBottom);
    top->Place(portEdit_, {10, 38, 55, 24}, Align::None, kLeftBottom);
    top->Place(echoEdit_, {408, 40, 375, 28}, Align::None, kAllEdges);
    top->Place(lfBox_, {336, 40, 65, 25}, Align::None, kLeftBottom);
    form->Place(ticker_, {8, 8, 920, 25}, Align::None, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    top->Place(pauseBox_, {256, 40, 65, 25}, Align::None, kLeftBottom);
    form->Place(bottomPanel_, {0, 73, 782, 437}, Align::Fill);
    bottom->Place(history_, {477, 1, 304, 435}, Align::Right);
    bottom->Place(hiddenEdit_, {120, 1, 728, 435}, Align::None);
    bottom->Place(splitter_, {474, 1, 3, 435}, Align::Right);
    bottom->Place(trafficLog_, {1, 1, 473, 435}, Align::Fill);
}

void MainWindow::SetTabOrder()
{
    QWidget* order[] = {startButton_, stopButton_, portEdit_, echoEdit_,
                        lfBox_,       pauseBox_,   history_,  trafficLog_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    QWidget* previous = order[std::size(order) - 1];
    for (QWidget* control : playbackBar_->Controls())
        setTabOrder(std::exchange(previous, control), control);
    startButton_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // A remembered geometry is the operator's; only a first run takes the designed size, centred.
    if (!geometryRestored_)
        FitOuterSize();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    remembered_.geometry = saveGeometry();
    Remember();
    settingsWriter_.Flush();
    QWidget::closeEvent(event);
}

void MainWindow::FitOuterSize()
{
    // The outer size is fixed; the frame the desktop draws takes its share from the client area, once
    // the desktop has framed the window and again whenever it frames it anew, until the operator resizes.
    new x11::OuterSize(*this, kOuterSize);
}

} // namespace app
