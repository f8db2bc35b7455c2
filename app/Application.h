#pragma once

// The program's identity, and the standard handling of an exception that escapes an event handler.

#include <QString>

class QWidget;

#include <exception>
#include <functional>
#include <string_view>

namespace app {

/// The program's name, version, display name and the folder of its settings; needs no application
/// object, so the command line can be answered before there is one.
void Identify();

/// Captions the program's message boxes.
QString Title();

/// Runs an event handler of `owner`; an exception that escapes it is shown by ShowException over `owner`
/// and the program goes on.
void RunHandler(const std::function<void()>& handler, QWidget* owner = nullptr);

/// The standard error box: `message` and a full stop, an error icon, one OK button, the title as caption;
/// a dialog of `owner`'s window (else of the active window), so every desktop opens it over that window.
/// Application-modal but not blocking, so the handler that raised it returns at once.
void ShowError(std::string_view message, QWidget* owner = nullptr);
/// The standard error box for an exception's message.
void ShowException(const std::exception& error, QWidget* owner = nullptr);

} // namespace app
