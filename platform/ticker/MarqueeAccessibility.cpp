/*
 * Gives Qt an accessible interface for the ticker that reads text and motion from the widget at
 * each query and keeps no copy of them. Once the factory is installed, Qt makes the interface
 * through it on demand, and the two notify functions announce changes, which clients follow up by
 * querying.
 */
#include "platform/ticker/MarqueeAccessibility.h"

#include "platform/ticker/TRealTimeMarquee.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

namespace ticker {

namespace {

class MarqueeAccessible : public QAccessibleWidget {
public:
    explicit MarqueeAccessible(TRealTimeMarquee* ticker) : QAccessibleWidget(ticker, QAccessible::StaticText)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.marqueed = state.animated = static_cast<TRealTimeMarquee*>(widget())->Moving();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Value:
        case QAccessible::Description:
            return static_cast<TRealTimeMarquee*>(widget())->Items()[0].Text();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* MarqueeFactory(const QString& className, QObject* object)
{
    // The name match is what justifies the downcast below; for any other class, null lets Qt go on
    // looking.
    if (className == QLatin1String(TRealTimeMarquee::staticMetaObject.className()))
        return new MarqueeAccessible(static_cast<TRealTimeMarquee*>(object));
    return nullptr;
}

} // namespace

void InstallMarqueeAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&MarqueeFactory); });
}

void NotifyMarqueeTextChanged(TRealTimeMarquee& ticker)
{
    if (!QAccessible::isActive())
        return;
    // Text() locks the ticker's state mutex, so the caller must have released it first, as
    // SetItemText does.
    QAccessibleValueChangeEvent value(&ticker, ticker.Items()[0].Text());
    QAccessible::updateAccessibility(&value);
    QAccessibleEvent description(&ticker, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

void NotifyMarqueeMotionChanged(TRealTimeMarquee& ticker)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // The event names the flags that changed, not their new values, so both are true on a stop as
    // well; state() gives the values.
    changed.marqueed = changed.animated = true;
    QAccessibleStateChangeEvent event(&ticker, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace ticker
