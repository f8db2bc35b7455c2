#include "tests/app/WindowControls.h"

#include "console/ConsoleView.h"
#include "ticker/Ticker.h"
#include "widgets/Panel.h"
#include "widgets/SplitterHandle.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace {

template <typename Control> Control* Find(const QWidget& window, const char* designName)
{
    auto* control = window.findChild<Control*>(QLatin1String(designName));
    // Also reached when the name exists on a child of another type, as findChild matches both.
    if (!control)
        qFatal("the window has no %s named %s", Control::staticMetaObject.className(), designName);
    return control;
}

} // namespace

WindowControls::WindowControls(const QWidget& window)
    : statusBar(Find<QStatusBar>(window, "StatusBar1")), topPanel(Find<widgets::Panel>(window, "Panel1")),
      startButton(Find<QPushButton>(window, "Button1")), stopButton(Find<QPushButton>(window, "Button2")),
      portEdit(Find<QLineEdit>(window, "Edit1")), echoEdit(Find<QLineEdit>(window, "Edit2")),
      lfBox(Find<QCheckBox>(window, "CheckBox1")), ticker(Find<ticker::Ticker>(window, "RealTimeMarquee1")),
      pauseBox(Find<QCheckBox>(window, "CheckBox2")), bottomPanel(Find<widgets::Panel>(window, "Panel2")),
      history(Find<console::ConsoleView>(window, "Memo2")), hiddenEdit(Find<QPlainTextEdit>(window, "Memo1")),
      splitter(Find<widgets::SplitterHandle>(window, "Splitter1")),
      trafficLog(Find<console::ConsoleView>(window, "RichEdit1"))
{
}

QAction* WindowAction(const QWidget& window, const char* name)
{
    return window.findChild<QAction*>(QLatin1String(name));
}
