#include "app/Application.h"

#include "widgets/FeedText.h"

#include <QApplication>
#include <QMessageBox>

namespace app {

void Identify()
{
    QCoreApplication::setApplicationName(QStringLiteral("dravik-demo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DRAVIK_VERSION));
    // Settings live in $XDG_CONFIG_HOME/dravik-demo/dravik-demo.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("dravik-demo"));
    QGuiApplication::setApplicationDisplayName(Title());
}

QString Title()
{
    return QStringLiteral("Dravik Demo");
}

void RunHandler(const std::function<void()>& handler, QWidget* owner)
{
    // Catching here, at the handler's edge, keeps exceptions from unwinding through Qt's own frames.
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error, owner);
    }
}

void ShowError(std::string_view message, QWidget* owner)
{
    auto* box = new QMessageBox(QMessageBox::Critical, Title(), widgets::ForSingleLineView(message) + u'.',
                                QMessageBox::Ok, owner ? owner->window() : QApplication::activeWindow());
    // The message may quote what the operator typed: it is shown as typed, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void ShowException(const std::exception& error, QWidget* owner)
{
    ShowError(error.what(), owner);
}

} // namespace app
