#include "app/TApplication.h"

#include "core/PortText.h"
#include "widgets/FeedText.h"

#include <QMessageBox>

#include <string_view>

namespace app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    Identify();
    setApplicationDisplayName(Title());
}

void TApplication::Identify()
{
    setApplicationName(QStringLiteral("dravik-demo"));
    setApplicationVersion(QStringLiteral(DRAVIK_VERSION));
    // Settings live in $XDG_CONFIG_HOME/dravik-demo/dravik-demo.conf.
    setOrganizationName(QStringLiteral("dravik-demo"));
}

QString TApplication::Title()
{
    return QStringLiteral("Dravik Demo");
}

void TApplication::RunHandler(const std::function<void()>& handler, QWidget* owner)
{
    // Catching here, at the handler's edge, keeps exceptions from unwinding through Qt's own frames.
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error, owner);
    }
}

void TApplication::ShowException(const std::exception& error, QWidget* owner)
{
    // what() ends at the first NUL, and a port text may hold one: the box shows that message whole.
    const auto* convert = dynamic_cast<const core::EConvertError*>(&error);
    const std::string_view message = convert ? std::string_view(convert->Message()) : error.what();
    auto* box = new QMessageBox(QMessageBox::Critical, Title(), widgets::ForSingleLineView(message) + u'.',
                                QMessageBox::Ok, owner ? owner->window() : QApplication::activeWindow());
    // The message may quote what the operator typed: it is shown as typed, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

} // namespace app
