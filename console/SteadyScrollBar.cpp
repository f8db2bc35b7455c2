#include "console/SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace console {

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

SteadyScrollBar::Look SteadyScrollBar::CurrentLook() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.atMinimum = value() == minimum();
    look.atMaximum = value() == maximum();
    look.empty = minimum() == maximum();
    look.sliderDown = isSliderDown();
    return look;
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    // An update already pending paints the new state anyway; otherwise an unchanged look needs none.
    if (everPainted_ && CurrentLook() == painted_)
        return;
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    painted_ = CurrentLook();
    everPainted_ = true;
    QScrollBar::paintEvent(event);
}

} // namespace console
