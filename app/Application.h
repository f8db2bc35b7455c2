#pragma once

// The program's identity, and the application object whose event loop shows an exception that escapes
// an event handler by the standard error box and goes on.

#include <QApplication>
#include <QString>

namespace app {

/// The program's name, version, display name and the folder of its settings; needs no application
/// object, so the command line can be answered before there is one.
void Identify();

/// Captions the program's message boxes.
QString Title();

/// The program's application object. Every command of the window runs through widgets::ConnectHandler,
/// which catches at the handler's edge; this is the net below it, for what escapes any other handler
/// (an event handler, a timer, a queued call): shown by the standard error box, and the loop goes on.
/// Such an exception has unwound through Qt's own frames, which Qt does not promise to survive, so no
/// command relies on this net.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace app
