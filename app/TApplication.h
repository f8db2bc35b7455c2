#pragma once

// The application object: its title, and the standard handling of an exception that escapes a handler.

#include <QApplication>

#include <exception>
#include <functional>

namespace app {

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    /// The program's name, version and the folder of its settings; needs no application object, so the
    /// command line can be answered before there is one.
    static void Identify();

    /// Captions the application's message boxes.
    static QString Title();

    /// Runs an event handler of `owner`; an exception that escapes it is shown by ShowException over
    /// `owner` and the program goes on.
    static void RunHandler(const std::function<void()>& handler, QWidget* owner = nullptr);

    /// The standard error box: the message and a full stop, an error icon, one OK button, the title as
    /// caption; a dialog of `owner` (else of the active window), so every desktop opens it over that
    /// window. Application-modal but not blocking, so the handler that raised it returns at once.
    static void ShowException(const std::exception& error, QWidget* owner = nullptr);
};

} // namespace app
