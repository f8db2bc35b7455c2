#include "widgets/DesignLayout.h"

#include <QWidget>

#include <algorithm>

namespace widgets {

namespace {

// Straight to the widget: a widget item would leave a hidden widget where it was.
void Put(QLayoutItem* item, const QRect& rect)
{
    if (QWidget* widget = item->widget())
        widget->setGeometry(rect);
    else
        item->setGeometry(rect);
}

} // namespace

DesignLayout::DesignLayout(QWidget* parent, DesignScale scale, QSize designSize, QMargins inset)
    : QLayout(parent), scale_(scale), designSize_(scale.Scaled(designSize)), inset_(inset)
{
    // Pinned edges are the parent's whole rectangle's, so a frame's border is not taken off first.
    parent->setAttribute(Qt::WA_LayoutOnEntireRect);
    setContentsMargins(0, 0, 0, 0);
    // The window has no size limits, and none of the layout's making either.
    setSizeConstraint(SetNoConstraint);
}

DesignLayout::~DesignLayout()
{
    for (const Control& control : controls_)
        delete control.item;
}

void DesignLayout::Place(QWidget* control, QRect design, Align align, Qt::Edges pinned)
{
    // Keeps the control's place among its siblings, and a control hidden on purpose stays hidden.
    addChildWidget(control);
    Add(new QWidgetItem(control), scale_.Scaled(design), align, pinned);
}

void DesignLayout::SetAlignedWidth(QWidget* control, int width)
{
    for (Control& c : controls_) {
        if (c.item->widget() == control)
            c.rect.setWidth(width);
    }
    invalidate();
    activate();
}

void DesignLayout::addItem(QLayoutItem* item)
{
    const QWidget* widget = item->widget();
    Add(item, widget ? widget->geometry() : item->geometry(), Align::None, Qt::LeftEdge | Qt::TopEdge);
}

void DesignLayout::Add(QLayoutItem* item, QRect rect, Align align, Qt::Edges pinned)
{
    controls_.push_back({item, rect, align, pinned});
    invalidate();
}

int DesignLayout::count() const
{
    return int(controls_.size());
}

QLayoutItem* DesignLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? controls_[std::size_t(index)].item : nullptr;
}

QLayoutItem* DesignLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = controls_[std::size_t(index)].item;
    controls_.erase(controls_.begin() + index);
    invalidate();
    return item;
}

QSize DesignLayout::sizeHint() const
{
    // Qt adds the parent's margins (a frame's border) to this, and the design size already holds them.
    return designSize_.shrunkBy(parentWidget()->contentsMargins());
}

QSize DesignLayout::minimumSize() const
{
    return {0, 0};
}

void DesignLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    QRect free = rect.marginsRemoved(inset_);
    // Aligned controls claim their edge in this order: the top and bottom run the parent's full width.
    for (const Align align : {Align::Top, Align::Bottom, Align::Right, Align::Fill})
        PlaceAligned(align, free);
    for (const Control& c : controls_) {
        if (c.align == Align::None)
            Put(c.item, Pinned(c, rect));
    }
}

void DesignLayout::PlaceAligned(Align align, QRect& free) const
{
    std::vector<const Control*> aligned;
    for (const Control& c : controls_) {
        // A hidden control takes no edge: the others take its room until it shows.
        const QWidget* widget = c.item->widget();
        if (c.align == align && !(widget && widget->isHidden()))
            aligned.push_back(&c);
    }
    // Among controls on the right edge, the rightmost in the design is placed first.
    if (align == Align::Right) {
        std::stable_sort(aligned.begin(), aligned.end(),
                         [](const Control* a, const Control* b) { return a->rect.x() > b->rect.x(); });
    }
    for (const Control* c : aligned) {
        QRect r;
        switch (align) {
        case Align::Top:
            r = QRect(free.left(), free.top(), free.width(), c->rect.height());
            free.setTop(r.bottom() + 1);
            break;
        case Align::Bottom:
            r = QRect(free.left(), free.bottom() + 1 - c->rect.height(), free.width(), c->rect.height());
            free.setBottom(r.top() - 1);
            break;
        case Align::Right:
            r = QRect(free.right() + 1 - c->rect.width(), free.top(), c->rect.width(), free.height());
            free.setRight(r.left() - 1);
            break;
        case Align::Fill:
            r = free;
            break;
        case Align::None:
            break;
        }
        Put(c->item, r);
    }
}

QRect DesignLayout::Pinned(const Control& control, const QRect& whole) const
{
    const int dx = whole.width() - designSize_.width();
    const int dy = whole.height() - designSize_.height();
    QRect r = control.rect;
    if (control.pinned.testFlag(Qt::RightEdge)) {
        if (control.pinned.testFlag(Qt::LeftEdge))
            r.setWidth(r.width() + dx);
        else
            r.translate(dx, 0);
    }
    if (control.pinned.testFlag(Qt::BottomEdge)) {
        if (control.pinned.testFlag(Qt::TopEdge))
            r.setHeight(r.height() + dy);
        else
            r.translate(0, dy);
    }
    return r;
}

} // namespace widgets
