#include "ticker/TickerAccessibility.h"

#include "ticker/Ticker.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

namespace ticker {

namespace {

// Static text with a text interface, as a label is to a screen reader: its text read whole or by
// character and word, and its changes told as text events, which static text supports (a value event
// would need a value it does not have). Read-only, no caret, no selection.
class TickerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TickerAccessible(Ticker* ticker) : QAccessibleWidget(ticker, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.marqueed = state.animated = Of()->Moving();
        state.readOnly = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Value:
        case QAccessible::Description:
            return Of()->Text();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The text interface.
    QString text(int start, int end) const override { return Of()->Text().mid(start, end - start); }
    int characterCount() const override { return int(Of()->Text().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // Where a character stands changes every few milliseconds; a reader is told none.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    Ticker* Of() const { return static_cast<Ticker*>(widget()); }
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

void NotifyTickerTextChanged(Ticker& ticker, const QString& before)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextUpdateEvent text(&ticker, 0, before, ticker.Text());
    QAccessible::updateAccessibility(&text);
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
