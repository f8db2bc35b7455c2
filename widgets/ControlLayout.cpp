/*
 * Turns rectangles drawn at 120 pixels per inch into widget geometry, and redoes it whenever a
 * declared parent is resized. Parents and controls are recorded first, scaled as they come in. An
 * event filter on each parent then calls Apply, which gives the parent's edges to aligned
 * controls, what remains to client ones, and sets the unaligned by their anchors. Recording moves
 * nothing by itself, so a parent already at its size needs a direct call to Apply.
 */
#include "widgets/ControlLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

constexpr double kDesignPixelsPerInch = 120.0;

} // namespace

ControlLayout::ControlLayout(double pixelsPerInch, QObject* parent)
    : QObject(parent), scale_(pixelsPerInch / kDesignPixelsPerInch)
{
}

int ControlLayout::Scaled(int designPixels) const
{
    // At 96 pixels per inch the scale is 0.8, so 50 becomes 40 and 3 becomes 2 (from 2.4).
    return int(std::lround(designPixels * scale_));
}

QFont ControlLayout::Font(const QStringList& families, int designPixels, bool bold) const
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(std::max(1, Scaled(designPixels)));
    font.setBold(bold);
    return font;
}

void ControlLayout::AddParent(QWidget* parent, QSize designSize, QMargins inset)
{
    // The inset is kept as given, in screen pixels, while the size is scaled.
    parents_.push_back({parent, QSize(Scaled(designSize.width()), Scaled(designSize.height())), inset});
    parent->installEventFilter(this);
}

void ControlLayout::Place(QWidget* control, QRect design, Align align, unsigned anchors)
{
    const QRect scaled(Scaled(design.x()), Scaled(design.y()), Scaled(design.width()),
                       Scaled(design.height()));
    // The parent is read here, once: a control must have its parent before this call, and Apply
    // goes on using that one.
    controls_.push_back({control, control->parentWidget(), scaled, align, anchors});
}

void ControlLayout::SetAlignedWidth(QWidget* control, int width)
{
    // The width is in screen pixels and is not scaled. It shows at the next Apply.
    for (Control& c : controls_) {
        if (c.widget == control)
            c.rect.setWidth(width);
    }
}

const ControlLayout::Parent* ControlLayout::FindParent(const QWidget* widget) const
{
    const auto it = std::find_if(parents_.begin(), parents_.end(),
                                 [widget](const Parent& p) { return p.widget == widget; });
    return it == parents_.end() ? nullptr : &*it;
}

QRect ControlLayout::Anchored(const Control& control, const Parent& parent) const
{
    // Measured against the design: a parent drawn 500 wide and now 600 gives dx = 100. Anchored
    // right, a control moves by 100; left and right, it widens by 100; otherwise it keeps its x
    // and width.
    const int dx = parent.widget->width() - parent.designSize.width();
    const int dy = parent.widget->height() - parent.designSize.height();
    QRect r = control.rect;
    if (control.anchors & AnchorRight) {
        if (control.anchors & AnchorLeft)
            r.setWidth(r.width() + dx);
        else
            r.translate(dx, 0);
    }
    if (control.anchors & AnchorBottom) {
        if (control.anchors & AnchorTop)
            r.setHeight(r.height() + dy);
        else
            r.translate(0, dy);
    }
    return r;
}

void ControlLayout::Apply(QWidget* parentWidget)
{
    const Parent* parent = FindParent(parentWidget);
    if (!parent)
        return;
    QRect free = parentWidget->rect().marginsRemoved(parent->inset);

    // Aligned controls claim their edge in this order, as the designer's toolkit does.
    auto claim = [&](Align align) {
        std::vector<const Control*> aligned;
        for (const Control& c : controls_) {
            if (c.parent == parentWidget && c.align == align)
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
            case Align::Client:
                // The free area is not reduced here, so several client controls would share one
                // rectangle, and the edges have to be claimed before them.
                r = free;
                break;
            case Align::None:
                break;
            }
            c->widget->setGeometry(r);
        }
    };
    claim(Align::Top);
    claim(Align::Bottom);
    claim(Align::Right);
    claim(Align::Client);

    // These are placed against the whole parent, whatever the inset and the aligned controls have
    // taken.
    for (const Control& c : controls_) {
        if (c.parent == parentWidget && c.align == Align::None)
            c.widget->setGeometry(Anchored(c, *parent));
    }
}

bool ControlLayout::eventFilter(QObject* watched, QEvent* event)
{
    // The cast holds because AddParent installs the filter on widgets. The base class then returns
    // false, so the parent still receives its own resize event.
    if (event->type() == QEvent::Resize)
        Apply(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace widgets
