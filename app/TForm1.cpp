/*
 * Builds the main window in code: creates its controls, names them for assistive technology,
 * places them at designed coordinates, chains the tab order and connects the signals, then hands
 * over to FormCreate. The ControlLayout made in CreateControls supplies the fonts there and the
 * positions later, and is used again whenever the splitter moves. The control handlers run inside
 * TApplication::RunHandler, so an exception ends as an error box. On the first show the window is
 * resized to its fixed outer size and centred.
 */
#include "TForm1.h"

#include "ControlLayout.h"
#include "Mnemonics.h"
#include "TApplication.h"
#include "TPanel.h"
#include "TRealTimeMarquee.h"
#include "TSplitter.h"
#include "TUDPServer.h"
#include "ConsoleView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <limits>

TForm1* Form1 = nullptr;

namespace {

const QStringList kWindowFace = {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")};
const QStringList kConsoleFace = {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")};

// The two sizes agree when the desktop's frame takes 18 by 47 pixels: 800 - 18 = 782 and 576 - 47
// = 529.
const QSize kOuterSize(800, 576);
const QSize kDesignClientSize(782, 529);

void SetColours(QWidget* control, QColor text, QColor background)
{
    QPalette palette = control->palette();
    // A palette keeps colours per group; setting just the active one would let the colours change
    // when the window loses focus or the control is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, background);
    }
    control->setPalette(palette);
}

QPlainTextEdit* MakeMemo(QWidget* parent, const QFont& font, bool wordWrap)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setFont(font);
    memo->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Tab moves the focus on, as in every other control of the window.
    memo->setTabChangesFocus(true);
    // Appends and trims made by the program must not pile up as undo history.
    memo->setUndoRedoEnabled(false);
    return memo;
}

} // namespace

TForm1::TForm1(SocketApiFactory socketApi, QWidget* parent) : QWidget(parent), socketApi_(std::move(socketApi))
{
    beep_ = &QApplication::beep;
    connect(&frame_, &FramePacer::Tick, this, &TForm1::PresentFrame);
    // The order matters: the later steps use the control pointers and layout_ set by
    // CreateControls, and signals are connected before FormCreate, so that any port text set there
    // already reaches Edit1Change.
    CreateControls();
    NameControls();
    ArrangeControls();
    SetTabOrder();
    WireEvents();
    // Last, as the designer's toolkit does: every control exists with its settings.
    FormCreate(this);
}

TForm1::~TForm1()
{
    // Runs while the controls still exist, so an error raised by freeing the listener has somewhere to go.
    FormDestroy(this);
}

void TForm1::CreateControls()
{
    const double pixelsPerInch = screen() ? screen()->logicalDotsPerInch() : 96.0;
    layout_ = std::make_unique<ControlLayout>(pixelsPerInch);
    const ControlLayout& design = *layout_;

    setWindowTitle(QStringLiteral("Dravik Demo"));
    setFont(design.Font(kWindowFace, 14, false));
    resize(kDesignClientSize);

    // Created in the window's control order, which is also the stacking order, back to front.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // Set explicitly, or the bar would inherit the window's font chosen above.
    StatusBar1->setFont(QApplication::font(StatusBar1));

    Panel1 = new TPanel(QString(), this);

    Button1 = new QPushButton(QStringLiteral("Start &Listen"), Panel1);
    Button2 = new QPushButton(QStringLiteral("&Stop Listen"), Panel1);
    Button2->setEnabled(false);
    for (QPushButton* button : {Button1, Button2}) {
        // Enter clicks a button only while it has the focus; there is no default button.
        button->setAutoDefault(true);
        button->setDefault(false);
    }

    Edit1 = new QLineEdit(QStringLiteral("5555"), Panel1);
    // QLineEdit's own limit of 32767 characters would cut a longer pasted text.
    Edit1->setMaxLength(std::numeric_limits<int>::max());

    Edit2 = new QLineEdit(QStringLiteral("wait for kivo "), Panel1);
    Edit2->setReadOnly(true);
    Edit2->setFont(design.Font(kConsoleFace, 17, true));
    SetColours(Edit2, Qt::green, Qt::black);

    CheckBox1 = new QCheckBox(QStringLiteral("&LF"), Panel1);

    // A child of the window, not of Panel1, whose area it overlaps: being created after the panel
    // keeps it on top.
    RealTimeMarquee1 = new TRealTimeMarquee(this);
    RealTimeMarquee1->setFont(design.Font(kWindowFace, 20, true));
    RealTimeMarquee1->SetInterval(25);
    RealTimeMarquee1->Items()[0].SetText(QStringLiteral("..."));
    RealTimeMarquee1->SetActive(true);

    CheckBox2 = new QCheckBox(QStringLiteral("&Pause"), Panel1);

    Panel2 = new TPanel(QStringLiteral("Panel2"), this);

    Memo2 = new ConsoleView(Panel2);
    Memo2->setFont(design.Font(kConsoleFace, 20, false));
    Memo2->SetWordWrap(true);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Splitter1 = new TSplitter(Memo2, 40, Panel2);
    // Sent to the back of Panel2, below Memo2, though it was created after it.
    Splitter1->lower();

    Memo1 = MakeMemo(Panel2, design.Font(kConsoleFace, 23, false), true);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetColours(Memo1, Qt::green, Qt::black);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->hide();

    RichEdit1 = new ConsoleView(Panel2);
    RichEdit1->setFont(design.Font(kConsoleFace, 17, false));
    SetColours(RichEdit1, Qt::green, Qt::black);
    RichEdit1->setPlainText(QStringLiteral("RichEdit1\n"));
}

void TForm1::NameControls()
{
    // What assistive technology reads for each control. The status bar has none of its own, so its
    // message is what is read.
    Edit1->setAccessibleName(tr("Port"));
    Button1->setAccessibleName(tr("Start listening"));
    Button2->setAccessibleName(tr("Stop listening"));
    CheckBox2->setAccessibleName(tr("Pause the traffic log"));
    CheckBox1->setAccessibleName(tr("Keep pairs of line feeds"));
    Edit2->setAccessibleName(tr("Raw datagram"));
    RealTimeMarquee1->setAccessibleName(tr("News ticker"));
    RichEdit1->setAccessibleName(tr("Traffic log"));
    Memo2->setAccessibleName(tr("Bulletin history"));
    StatusBar1->setAccessibleDescription(tr("Status"));
}

void TForm1::ArrangeControls()
{
    ControlLayout& design = *layout_;
    design.AddParent(this, kDesignClientSize);
    design.AddParent(Panel1, {782, 73}, {1, 1, 1, 1});
    design.AddParent(Panel2, {782, 437}, {1, 1, 1, 1});

    constexpr unsigned kLeftBottom = AnchorLeft | AnchorBottom;
    // The three bands fill the client height: 73 for Panel1, 437 for Panel2 and 19 for the status
    // bar make 529.
    design.Place(StatusBar1, {0, 510, 782, 19}, Align::Bottom);
    design.Place(Panel1, {0, 0, 782, 73}, Align::Top);
    design.Place(Button1, {70, 40, 91, 23}, Align::None, kLeftBottom);
    design.Place(Button2, {168, 40, 81, 23}, Align::None, kLeftBottom);
    design.Place(Edit1, {10, 38, 55, 24}, Align::None, kLeftBottom);
    design.Place(Edit2, {408, 40, 375, 28}, Align::None, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    design.Place(CheckBox1, {336, 40, 65, 25}, Align::None, kLeftBottom);
    design.Place(RealTimeMarquee1, {8, 8, 920, 25}, Align::None, AnchorLeft | AnchorTop | AnchorRight);
    design.Place(CheckBox2, {256, 40, 65, 25}, Align::None, kLeftBottom);
    design.Place(Panel2, {0, 73, 782, 437}, Align::Client);
    // Across Panel2 the aligned controls meet without a gap: border 1, RichEdit1 473, Splitter1 3,
    // Memo2 304 and border 1 make 782. Memo1 has no alignment and takes no part.
    design.Place(Memo2, {477, 1, 304, 435}, Align::Right);
    design.Place(Memo1, {120, 1, 728, 435}, Align::None);
    design.Place(Splitter1, {474, 1, 3, 435}, Align::Right);
    design.Place(RichEdit1, {1, 1, 473, 435}, Align::Client);

    // The window goes first, so that both panels have their size before their own controls are
    // laid out.
    for (QWidget* parent : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Panel2)})
        design.Apply(parent);
}

void TForm1::SetTabOrder()
{
    QWidget* order[] = {Button1, Button2, Edit1, Edit2, CheckBox1, CheckBox2, Memo2, RichEdit1};
    // setTabOrder links just two widgets, so the pairs have to be made from first to last; another
    // order could break links already set.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    Button1->setFocus(Qt::OtherFocusReason);
}

void TForm1::WireEvents()
{
    // Every handler runs through the application object, which shows what escapes it.
    auto wire = [this](auto* source, auto signal, void (TForm1::*handler)(QObject*)) {
        // The lambda takes no arguments, so the signal's text or checked state is dropped and the
        // handler gets the sender instead. Naming this as context ends the connection with the
        // form.
        connect(source, signal, this, [this, source, handler] {
            TApplication::RunHandler([this, source, handler] { (this->*handler)(source); });
        });
    };
    // textChanged also comes when the program sets the text, while the clicked signals below do
    // not follow setChecked.
    wire(Edit1, &QLineEdit::textChanged, &TForm1::Edit1Change);
    wire(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    wire(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    wire(CheckBox1, &QCheckBox::clicked, &TForm1::CheckBox1Click);
    wire(CheckBox2, &QCheckBox::clicked, &TForm1::CheckBox1Click);
    wire(RealTimeMarquee1, &TRealTimeMarquee::OnClick, &TForm1::RealTimeMarquee1Click);

    connect(Splitter1, &TSplitter::Moved, this, [this](int width) {
        // The new width is recorded before the layout runs, so that Apply works with it; only
        // Panel2 holds controls that the splitter affects.
        layout_->SetAlignedWidth(Memo2, width);
        layout_->Apply(Panel2);
    });

    new Mnemonics(this, {Button1, Button2, CheckBox1, CheckBox2});
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events also come when a hidden window is shown again; refitting then would undo the
    // operator's size and place.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FitOuterSize();
}

void TForm1::FitOuterSize()
{
    // The outer size is fixed; the frame the desktop draws takes its share from the client area.
    const QSize frame = frameGeometry().size() - geometry().size();
    // resize() sets the client area, so the frame is taken off first; move() places the frame's
    // corner, so it gets the outer rectangle.
    resize(kOuterSize - frame);
    if (const QScreen* shown = screen()) {
        QRect outer(QPoint(), kOuterSize);
        outer.moveCenter(shown->availableGeometry().center());
        move(outer.topLeft());
    }
}
