#pragma once

// The main window's controls, found by their designer names as anything outside the window finds them.

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;

namespace ticker {
class TRealTimeMarquee;
}
namespace widgets {
class ConsoleView;
class TPanel;
class TSplitter;
} // namespace widgets

struct WindowControls {
    /// Fails the running test when a control is missing.
    explicit WindowControls(const QWidget& window);

    QStatusBar* statusBar;
    widgets::TPanel* topPanel;
    QPushButton* startButton;
    QPushButton* stopButton;
    QLineEdit* portEdit;
    QLineEdit* echoEdit;
    QCheckBox* lfBox;
    ticker::TRealTimeMarquee* ticker;
    QCheckBox* pauseBox;
    widgets::TPanel* bottomPanel;
    widgets::ConsoleView* history;
    QPlainTextEdit* hiddenMemo;
    widgets::TSplitter* splitter;
    widgets::ConsoleView* trafficLog;
};

/// One of the window's actions (context-menu choices, shortcuts) by its object name; null when none.
QAction* WindowAction(const QWidget& window, const char* name);
