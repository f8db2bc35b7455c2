#pragma once

// The main window's controls, found by their object names as anything outside the window finds them.

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;

namespace ticker {
class Ticker;
}
namespace console {
class ConsoleView;
}
namespace widgets {
class Panel;
class SplitterHandle;
} // namespace widgets

struct WindowControls {
    /// Fails the running test when a control is missing.
    explicit WindowControls(const QWidget& window);

    QStatusBar* statusBar;
    widgets::Panel* topPanel;
    QPushButton* startButton;
    QPushButton* stopButton;
    QLineEdit* portEdit;
    QLineEdit* echoEdit;
    QCheckBox* lfBox;
    ticker::Ticker* ticker;
    QCheckBox* pauseBox;
    widgets::Panel* bottomPanel;
    console::ConsoleView* history;
    QPlainTextEdit* hiddenEdit;
    widgets::SplitterHandle* splitter;
    console::ConsoleView* trafficLog;
};

/// One of the window's actions (context-menu choices, shortcuts) by its object name; null when none.
QAction* WindowAction(const QWidget& window, const char* name);
