#pragma once

// A splitter handle that resizes the control on its right: while it is dragged a checkered bar marks the new
// place, the size changes when the mouse is released, and Esc cancels the drag.

#include <QPointer>
#include <QWidget>

namespace widgets {

class SplitterHandle : public QWidget {
    Q_OBJECT

public:
    /// `sized` is the control right of the splitter whose width the drag sets.
    SplitterHandle(QWidget* sized, int minSize, QWidget* parent);

    int MinSize() const { return minSize_; }
    /// The widths the sized control may take in its parent's current width.
    int MaxSize() const;

    bool Dragging() const { return bar_ != nullptr; }

signals:
    /// The sized control should take this width.
    void moved(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int WidthFor(int splitterLeft) const;
    void MoveBar(int globalX);
    void EndDrag();

    QWidget* sized_;
    int minSize_;
    int grabOffset_ = 0;
    int newWidth_ = 0;
    QPointer<QWidget> bar_;
};

} // namespace widgets
