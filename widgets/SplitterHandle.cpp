/*
 * Turns a left-button drag into a single width request. A press shows the bar and grabs the
 * keyboard, each move recomputes newWidth_ and places the bar from it, and a release emits moved
 * if the width differs. The bar's existence is the drag state, so release and Esc both finish
 * through EndDrag.
 */
#include "widgets/SplitterHandle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace widgets {

namespace {

// The drag marker: a checkered bar over the parent, drawn without touching the controls below.
class DragBar : public QWidget {
public:
    explicit DragBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
    }
};

} // namespace

SplitterHandle::SplitterHandle(QWidget* sized, int minSize, QWidget* parent)
    : QWidget(parent), sized_(sized), minSize_(minSize)
{
    setCursor(Qt::SizeHorCursor);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

int SplitterHandle::MaxSize() const
{
    // In a parent too narrow for minSize_ on both sides the result is minSize_, because std::clamp
    // needs an upper bound no lower than its lower one.
    return std::max(minSize_, parentWidget()->width() - minSize_ - width());
}

int SplitterHandle::WidthFor(int splitterLeft) const
{
    const int right = sized_->geometry().right();
    // right() is the last pixel inside, hence the + 1: with right 799, width() 5 and splitterLeft
    // 595 this gives 800 - 600 = 200 before clamping.
    return std::clamp(right + 1 - (splitterLeft + width()), minSize_, MaxSize());
}

void SplitterHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void SplitterHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || Dragging())
        return;
    grabOffset_ = int(event->position().x());
    newWidth_ = sized_->width();
    bar_ = new DragBar(parentWidget());
    bar_->setGeometry(geometry());
    bar_->show();
    bar_->raise();
    // The handle takes no focus, so Esc reaches it only through this grab.
    grabKeyboard();
    MoveBar(int(event->globalPosition().x()));
}

void SplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (Dragging())
        MoveBar(int(event->globalPosition().x()));
}

void SplitterHandle::MoveBar(int globalX)
{
    const int left = parentWidget()->mapFromGlobal(QPoint(globalX - grabOffset_, 0)).x();
    newWidth_ = WidthFor(left);
    bar_->move(sized_->geometry().right() + 1 - newWidth_ - width(), y());
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Dragging())
        return;
    EndDrag();
    if (newWidth_ != sized_->width())
        emit moved(newWidth_);
}

void SplitterHandle::keyPressEvent(QKeyEvent* event)
{
    if (Dragging() && event->key() == Qt::Key_Escape) {
        EndDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SplitterHandle::EndDrag()
{
    releaseKeyboard();
    // The QPointer turns null here, which makes Dragging() false; newWidth_ stays for the release
    // handler to compare.
    delete bar_;
}

} // namespace widgets
