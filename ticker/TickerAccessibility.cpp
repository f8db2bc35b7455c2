#include "ticker/TickerAccessibility.h"

#include "ticker/Ticker.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

namespace ticker {

namespace {

class TickerAccessible : public QAccessibleWidget {
public:
    explicit TickerAccessible(Ticker* ticker) : QAccessibleWidget(ticker, QAccessible::StaticText) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.marqueed = state.animated = static_cast<Ticker*>(widget())->Moving();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Value:
        case QAccessible::Description:
            return static_cast<Ticker*>(widget())->Text();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* TickerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(Ticker::staticMetaObject.className()))
        return new TickerAccessible(static_cast<Ticker*>(object));
    return nullptr;
}

} // namespace

void InstallTickerAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&TickerFactory); });
}

void NotifyTickerTextChanged(Ticker& ticker)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent value(&ticker, ticker.Text());
    QAccessible::updateAccessibility(&value);
    QAccessibleEvent description(&ticker, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

void NotifyTickerMotionChanged(Ticker& ticker)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.marqueed = changed.animated = true;
    QAccessibleStateChangeEvent event(&ticker, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace ticker
