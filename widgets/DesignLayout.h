#pragma once

// Lays out a parent's controls the way the window was designed: each control has its design rectangle,
// scaled to the screen. Aligned controls take their edge of what is left of the parent, in the order top,
// bottom, right, and then the one that fills the rest; the others keep their distances to the parent's
// edges they are pinned to when the parent is resized, and stretch when pinned to both opposite edges.

#include "widgets/DesignScale.h"

#include <QLayout>
#include <QMargins>
#include <QRect>

#include <vector>

namespace widgets {

enum class Align {
    None,   ///< placed by its design rectangle and its pinned edges
    Top,    ///< takes the top of what is left, its design height
    Bottom, ///< the bottom, its design height
    Right,  ///< the right, its design width
    Fill,   ///< takes what the aligned controls leave
};

class DesignLayout : public QLayout {
    Q_OBJECT

public:
    /// Becomes `parent`'s layout and lays out its whole rectangle, a frame's border included.
    /// `designSize` is the parent's inner size in the design; aligned controls keep `inset` (a bevel,
    /// in screen pixels) off the parent's edges, pinned ones do not.
    DesignLayout(QWidget* parent, DesignScale scale, QSize designSize, QMargins inset = {});
    ~DesignLayout() override;

    /// Lays out a child of the parent by its design rectangle and its rule. A hidden control is placed
    /// too and stays hidden; hidden, an aligned one leaves its edge to the others.
    void Place(QWidget* control, QRect design, Align align, Qt::Edges pinned = Qt::LeftEdge | Qt::TopEdge);
    /// The width, in screen pixels, an aligned control keeps from now on (a splitter moved). The controls
    /// move at once, so whoever reads the new width right after the drag finds it.
    void SetAlignedWidth(QWidget* control, int width);

    // QLayout. An item added without a rule keeps the place it has, pinned left and top.
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void setGeometry(const QRect& rect) override;
    /// The parent's design size.
    QSize sizeHint() const override;
    /// None: the controls give way rather than hold the parent's size.
    QSize minimumSize() const override;

private:
    struct Control {
        QLayoutItem* item;
        QRect rect;
        Align align;
        Qt::Edges pinned;
    };

    void Add(QLayoutItem* item, QRect rect, Align align, Qt::Edges pinned);
    void PlaceAligned(Align align, QRect& free) const;
    QRect Pinned(const Control& control, const QRect& whole) const;

    DesignScale scale_;
    QSize designSize_;
    QMargins inset_;
    std::vector<Control> controls_;
};

} // namespace widgets
