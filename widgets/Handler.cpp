#include "widgets/Handler.h"

#include "widgets/FeedText.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace widgets {

namespace {

QWidget* WidgetOf(const QObject* object)
{
    for (; object; object = object->parent()) {
        if (object->isWidgetType())
            return static_cast<QWidget*>(const_cast<QObject*>(object));
    }
    return nullptr;
}

} // namespace

HandlerGuard::HandlerGuard(QString caption, QWidget& window) : QObject(&window), caption_(std::move(caption))
{
    setObjectName(QStringLiteral("handlerGuard"));
}

void HandlerGuard::Probe() const
{
    if (probe_)
        probe_();
}

const HandlerGuard* GuardOver(const QObject* object)
{
    for (; object; object = object->parent()) {
        if (const auto* guard = object->findChild<HandlerGuard*>(QString(), Qt::FindDirectChildrenOnly))
            return guard;
    }
    return nullptr;
}

void ShowError(std::string_view message, QWidget* owner)
{
    const HandlerGuard* guard = GuardOver(owner);
    auto* box = new QMessageBox(QMessageBox::Critical,
                                guard ? guard->Caption() : QGuiApplication::applicationDisplayName(),
                                ForSingleLineView(message) + u'.', QMessageBox::Ok,
                                owner ? owner->window() : QApplication::activeWindow());
    // The message may quote what the operator typed or what the feed sent: it is shown as it is, never
    // as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void ShowException(const std::exception& error, QWidget* owner)
{
    ShowError(error.what(), owner);
}

void ShowEscaped(const std::exception_ptr& escaped, const QObject* context)
{
    try {
        std::rethrow_exception(escaped);
    } catch (const std::exception& error) {
        ShowException(error, WidgetOf(context));
    } catch (...) {
        ShowError("An exception of an unknown type", WidgetOf(context));
    }
}

} // namespace widgets
